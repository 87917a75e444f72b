#include "layout/page/KXCompatibility.h"

#include "core/common/KXConst.h"
#include "core/project/KXProject.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXDataField.h"
#include "layout/page/KXGraphObjectContainer.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>

using KXLib::TKXHdrCellInfo;

namespace KXCompatibility {
namespace {

const QString GridSection = QStringLiteral("Settings\\Header\\");
const std::array<QString, HeaderGridSize> ColumnWidthKeys = {
    QStringLiteral("Col Width Left"), QStringLiteral("Col Width Center"), QStringLiteral("Col Width Right")};
constexpr std::array<int, HeaderGridSize> DefaultColumnWidths = {15, 70, 15};

const QString DefaultFontName = QStringLiteral("Arial");
constexpr int DefaultFontSize = 10;

// Heights and tops of the header rows, millimetres.
constexpr float LogoHeightMM = 13;
constexpr float FieldHeightMM = 6;
constexpr float SecondRowTopMM = 7;

QString cellSection(int row, int column)
{
    return GridSection + u'R' + QString::number(row) + u'C' + QString::number(column);
}

// Near, centre and far from the left column to the right one.
TZelStringAlignment columnAlignment(int column) { return column == 0 ? zsaNear : column == 1 ? zsaCenter : zsaFar; }

TKXOldHeaderGrid defaultGrid(const std::array<int, HeaderGridSize> &columnWidths)
{
    TKXOldHeaderGrid grid;
    grid.ColumnWidths = columnWidths;
    for (int row = 0; row < HeaderGridSize; ++row) {
        for (int column = 0; column < HeaderGridSize; ++column) {
            TKXHdrCellInfo &cell = grid.Cells[row][column];
            KXLib::InitHdrCellInfo(cell, phfNone, DefaultFontName, DefaultFontSize, {}, 0);
            cell.ShowLabel = false;
            cell.Width = columnWidths[column];
        }
    }
    auto &cells = grid.Cells;
    cells[0][0].FieldID = phfImage; // the logo
    KXLib::InitHdrCellInfo(cells[0][1], phfProject, DefaultFontName, 16, TFontStyle::fsBold, 0);
    KXLib::InitHdrCellInfo(cells[1][1], phfGroup, DefaultFontName, 14, {}, 0);
    cells[0][2].FieldID = phfMeasDate;
    cells[0][2].ShowLabel = true;
    cells[1][2].FieldID = phfTraceID;
    cells[1][2].ShowLabel = true;
    cells[2][2].FieldID = phfPageNo;
    return grid;
}

void readCell(kx::TCustomIniFile &ini, const QString &section, TKXHdrCellInfo &cell)
{
    cell.BorderFlags = uint16_t(ini.ReadInteger(section, QStringLiteral("Borders"), cell.BorderFlags));
    cell.FieldID = TKXField(ini.ReadInteger(section, QStringLiteral("Field ID"), cell.FieldID));
    cell.FontName = ini.ReadString(section, QStringLiteral("Font Name"), cell.FontName);
    // A size no font can have keeps the cell's own; the largest one drawn is the cap.
    const int32_t fontSize = ini.ReadInteger(section, QStringLiteral("Font Size"), cell.FontSize);
    if (fontSize > 0)
        cell.FontSize = std::min(fontSize, int32_t(TZelGraphics::MaxFontPoints));

    const QString styleSection = section + QStringLiteral("\\Font Style");
    TFontStyles style;
    const auto readStyle = [&](const char *key, TFontStyle flag) {
        if (ini.ReadBool(styleSection, QString::fromLatin1(key), cell.FontStyle.testFlag(flag)))
            style |= flag;
    };
    readStyle("Bold", TFontStyle::fsBold);
    readStyle("Italic", TFontStyle::fsItalic);
    readStyle("Underline", TFontStyle::fsUnderline);
    cell.FontStyle = style;

    cell.ShowLabel = ini.ReadBool(section, QStringLiteral("Show Label"), cell.ShowLabel);
}

void useCellFont(TKXCustomObj &obj, const TKXHdrCellInfo &cell)
{
    obj.Font().Name = cell.FontName;
    obj.Font().Size = cell.FontSize;
    obj.Font().Style = cell.FontStyle;
}

// Makes a header object of its final name. The container names a new object by its
// own scheme; the old header's names are what other stations' files use.
template <class T>
T *createHeaderObj(TKXGraphObjects &objects, int objType, const QString &name)
{
    TKXCustomObj *created = objects.CreateItem(objects.Project(), objType, ScopeDefaultHeader, name);
    T *obj = dynamic_cast<T *>(created);
    if (!obj) {
        objects.Delete(objects.IndexOf(created)); // no class of that kind registered
        return nullptr;
    }
    obj->SetObjName(name);
    return obj;
}

QString cellName(const char *prefix, int row, int column)
{
    return QString::fromLatin1(prefix) + QString::number(row) + QString::number(column);
}

// The logo stands in the first row and spans both, so one in the second row (which
// the old grid allowed) is the same object as one in the first: it takes the first
// row's key, "Hdr0" and the column, and a logo before it in that column gives way.
void createLogo(TKXGraphObjects &objects, const TKXHeaderPage &page, const TKXHdrCellInfo &cell, int column, int left,
                int width)
{
    const QString name = cellName("Hdr", 0, column);
    if (TKXCustomObj *earlier = objects.FindObj(otImage, name))
        objects.Remove(objects.IndexOf(earlier));
    auto *logo = createHeaderObj<TKXImageObj>(objects, otImage, name);
    if (!logo)
        return;
    const int height = ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, LogoHeightMM);
    logo->SetBoundsRect(TRect::Bounds(left, page.Margins, width, height));
    logo->SetFileName(page.LogoFile);
    logo->SetVAlign(zsaCenter);
    logo->SetHAlign(columnAlignment(column));
    // The logo spans the two rows: the cell's sides are taken as they are.
    logo->SetBorderFlags(cell.BorderFlags);
    logo->SaveToIni();
}

void createField(TKXGraphObjects &objects, const TKXHeaderPage &page, const TKXHdrCellInfo &cell, int row, int column,
                 int left, int width)
{
    const int height = ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, FieldHeightMM);
    const int top = page.Margins + (row == 0 ? 0 : ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, SecondRowTopMM));
    const int labelWidth = width / 2;

    if (auto *value = createHeaderObj<TKXDataField>(objects, otDataField, cellName("HdrD", row, column))) {
        value->SetField(cell.FieldID);
        useCellFont(*value, cell);
        value->SetVTextAlign(zsaCenter);
        if (cell.ShowLabel) {
            value->SetBoundsRect(TRect::Bounds(left + labelWidth, top, width - labelWidth, height));
            value->SetBorderFlags(uint16_t(cell.BorderFlags & ~ZelGraphObj::BorderLeft));
            value->SetHTextAlign(zsaFar);
        } else {
            value->SetBoundsRect(TRect::Bounds(left, top, width, height));
            value->SetBorderFlags(cell.BorderFlags);
            value->SetHTextAlign(columnAlignment(column));
        }
        value->SaveToIni();
    }
    if (!cell.ShowLabel)
        return;
    if (auto *label = createHeaderObj<TKXTextField>(objects, otTextField, cellName("HdrT", row, column))) {
        label->SetBoundsRect(TRect::Bounds(left, top, labelWidth, height));
        label->SetBorderFlags(uint16_t(cell.BorderFlags & ~ZelGraphObj::BorderRight));
        const TKXProject *project = objects.Project();
        label->SetText((project ? project->GetFieldLabel(cell.FieldID) : KXConst::FieldCaption(cell.FieldID)) + u':');
        useCellFont(*label, cell);
        label->SetVTextAlign(zsaCenter);
        label->SetHTextAlign(zsaNear);
        label->SaveToIni();
    }
}

} // namespace

bool HasHeaderSection(kx::TCustomIniFile &ini) { return ini.SectionExists(KXLayoutFile::HeaderSection); }

TKXOldHeaderGrid ReadOldHeaderGrid(kx::TCustomIniFile &ini)
{
    std::array<int, HeaderGridSize> columnWidths{};
    for (int column = 0; column < HeaderGridSize; ++column)
        columnWidths[column] = ini.ReadInteger(GridSection, ColumnWidthKeys[column], DefaultColumnWidths[column]);
    TKXOldHeaderGrid grid = defaultGrid(columnWidths);
    for (int row = 0; row < HeaderGridSize; ++row) {
        for (int column = 0; column < HeaderGridSize; ++column)
            readCell(ini, cellSection(row, column), grid.Cells[row][column]);
    }
    return grid;
}

void ConvertOldHeader(TKXGraphObjects &objects, const TKXHeaderPage &page, kx::TCustomIniFile &ini)
{
    const TKXOldHeaderGrid grid = ReadOldHeaderGrid(ini);
    KXLayoutFile::TLayoutFileBatch batch(objects.DefaultIni());

    const int usableWidth = std::max(0, page.PageRect.Width() - 2 * page.Margins);
    const int right = page.Margins + usableWidth;
    int left = page.Margins;
    for (int column = 0; column < HeaderGridSize; ++column) {
        // The last column takes the rest up to the right margin; no column reaches
        // beyond it or has a negative width, whatever the percentages say.
        const int64_t share = int64_t(usableWidth) * grid.ColumnWidths[column] / 100;
        const int width =
            column == HeaderGridSize - 1 ? right - left : int(std::clamp<int64_t>(share, 0, right - left));
        for (int row = 0; row < 2; ++row) { // the third row was never shown
            const TKXHdrCellInfo &cell = grid.Cells[row][column];
            if (cell.FieldID == phfNone)
                continue;
            if (cell.FieldID == phfImage)
                createLogo(objects, page, cell, column, left, width);
            else
                createField(objects, page, cell, row, column, left, width);
        }
        left += width;
    }
    batch.Commit();
}

void PurgeStaleObjects(int layout, TKXGraphObjects &objects)
{
    if (!KXGraphObjects::IsSatelliteObjType(layout))
        return;
    for (int i = objects.Count() - 1; i >= 0; --i) {
        const TKXCustomObj *obj = objects.GetItem(i);
        if (obj->ObjType() == layout && !obj->ObjName().contains(u'|'))
            objects.Remove(i);
    }
}

} // namespace KXCompatibility
