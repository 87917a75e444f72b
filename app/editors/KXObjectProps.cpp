/*
 * Builds and drives the page editor's properties panel: a scrolling column of panels, one per
 * group of properties, filled from the objects selected in the report, with each control's change
 * written back to all of them. UpdateControls fills every control under the m_updating guard and
 * shows only the panels the selected class uses. Each handler then goes through apply, which does
 * nothing while that guard is set, changes every selected object and reports the sender through
 * OnPropsChanged. Blocks for single kinds come from the KXObjectEditing table; each is made once
 * per row on first use and kept in m_blocks, and only the one shown has PnlCustom as its parent.
 * fitWidth fixes the frame's width once per language.
 */
#include "app/editors/KXObjectProps.h"

#include "app/controls/KXWheelGuard.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "app/editors/KXObjectEditing.h"
#include "core/common/KXLibCaptions.h"
#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibGeometry.h"
#include "core/common/KXPicture.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXFeatureObj.h"
#include "layout/objects/KXImageObj.h"
#include "layout/render/KXReport.h"
#include "layout/objects/KXTextField.h"
#include "layout/drawing/ZelGraphics.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>

namespace KXObjectProps {

// Maps a slider position to a percent, rounding up so that only position 0 gives 0. For example, 1
// gives ceil(0.39) = 1, 128 gives 50 and 255 gives ceil(99.6) = 100. Positions outside 0..255 are
// clamped first.
int TransparencyPercent(int position) { return int(std::ceil(std::clamp(position, 0, 255) / 256.0 * 100)); }

// Inverse of TransparencyPercent, rounding down and clamping. For example, 50 gives floor(128) =
// 128, which maps back to 50, and 100 gives 256, which is clamped to 255.
int TransparencyPosition(int percent) { return std::clamp(int(std::floor(percent * 256 / 100.0)), 0, 255); }

// 0xFFFF is what showScope passes for a selection with mixed scopes, and it gives grey. Next, bits
// 2 and 4 are tested together, then bits 2 and 8. The ScopeOfSwitches values 2 and 10 give the
// selection colour, 14 gives orange and 6 gives the red.
TColor ScopeColor(uint32_t scope)
{
    if (scope == 0xFFFF)
        return 0x808080;
    if ((scope & 6) != 6)
        return 0x9D7D5B; // the selection colour
    if ((scope & 10) == 10)
        return 0x0070F0; // orange
    return 0x1B15AF;     // corporate red
}

// Bit 2 is always set. A cleared switch adds 4 (projects) or 8 (pages), so the four switch states
// give 2, 6, 10 and 14. showScope reads them back with (s & 6) != 6 and (s & 10) != 10.
uint32_t ScopeOfSwitches(bool allProjects, bool allPages) { return 2 + (allProjects ? 0 : 4) + (allPages ? 0 : 8); }

// Makes every line break CRLF for storage. CRLF is first folded to LF, before a lone CR becomes
// LF; otherwise "a\r\nb" would turn into "a\n\nb". Only then is each LF widened, so "a\rb\nc" ends
// as "a\r\nb\r\nc".
QString ToStoredLineBreaks(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

// Same folding as ToStoredLineBreaks without the last step, so the memo only ever sees LF. Stored
// CRLF text goes through the pair unchanged.
QString ToMemoLineBreaks(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

} // namespace KXObjectProps

using namespace KXObjectProps;
using KXLib::ColorToQColor;
using KXLib::QColorToColor;
using namespace ZelLang;

namespace {

// Button group ids of the line-position buttons, matched by index with LinePosNames and
// LinePosGlyphs. Each id is the sum of the FrameBits of the sides in its name: TopLeft is 1 + 2 =
// 3, BottomRight is 4 + 8 = 12, and Auto is 0.
constexpr int LinePositions[] = {0, 1, 2, 3, 4, 6, 8, 9, 12};
const char *const LinePosNames[] = {"BtnLinePosAuto",    "BtnLinePosLeft",       "BtnLinePosTop",
                                    "BtnLinePosTopLeft", "BtnLinePosRight",      "BtnLinePosTopRight",
                                    "BtnLinePosBottom",  "BtnLinePosBottomLeft", "BtnLinePosBottomRight"};
const char *const LinePosGlyphs[] = {"A", "←", "↑", "↖", "→", "↗", "↓", "↙", "↘"};
const char *const FrameNames[] = {"BtnFrameLeft", "BtnFrameTop", "BtnFrameRight", "BtnFrameBottom"};
const char *const FrameGlyphs[] = {"▏", "▔", "▕", "▁"};
// Border bit of each side, in FrameNames order (left, top, right, bottom). BorderFlag and
// SetBorderFlag use the same bits.
constexpr uint32_t FrameBits[] = {1, 2, 4, 8};
// fontSizeChanged clamps every size into this range. The size combo's validator on its own lets
// through up to 99999.
constexpr int FontSizeMin = 1;
constexpr int FontSizeMax = 1638;

// Creates a widget owned by parent and sets its object name from a Latin-1 literal.
template <class T>
T *Named(const char *name, QWidget *parent)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Presses the button of `id` in an exclusive group; no button for an id it lacks.
void checkOnly(QButtonGroup *group, int id)
{
    // Exclusivity is switched off while the states are set, because an exclusive group cannot end
    // with no button checked. An id that no button has, such as the -1 that UpdateControls passes
    // for mixed alignments, therefore leaves every button up.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// Every small square button in the panels comes from here, at a fixed 26 by 26. The caller chooses
// whether it is checkable: toggles and group members are, the delete and colour buttons are not.
QToolButton *ToolButton(const char *name, const QString &text, QWidget *parent, bool checkable)
{
    auto *b = Named<QToolButton>(name, parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setFixedSize(26, 26);
    return b;
}

// A colour bar under the button's caption, from the colour kept in the frame.
QIcon ColourBarIcon(const QColor &colour)
{
    // A transparent 24 by 24 image holds a grey-outlined 20 by 4 bar in the given colour near the
    // bottom, with a white A centred in the 17 pixels above it.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(colour);
    painter.drawRect(2, 17, 20, 4);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 24, 17), Qt::AlignCenter, QStringLiteral("A"));
    return QIcon(pixmap);
}

} // namespace

// --- creation ------------------------------------------------------------------------------------

TKXObjectPropsFrame *TKXObjectPropsFrame::CreateObjectPropsFrame(QWidget *owner, QWidget *parentPanel,
                                                                 const TKXObjectPropsContext &context)
{
    Q_UNUSED(owner); // the panel's owner frees it with the panel
    auto *frame = new TKXObjectPropsFrame(parentPanel, context);
    // The frame is added to the panel's layout only when the panel has one.
    if (parentPanel && parentPanel->layout())
        parentPanel->layout()->addWidget(frame);
    return frame;
}

TKXObjectPropsFrame::TKXObjectPropsFrame(QWidget *parent, const TKXObjectPropsContext &context)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("ObjectPropsFrame"));
    // Inches (1) are chosen only when the locale's measurement setting reads 1. Any other value,
    // or one that cannot be read, gives millimetres (0).
    m_measUnits = KXLib::StrToIntDef(KXLib::GetUserLocaleInfo(KXLib::LOCALE_IMEASURE), 0) == 1 ? 1 : 0;
    // The controls must exist before the wheel guard walks the scroll widget's children and before
    // TranslateForm sets their texts.
    createControls();
    KXWheelGuard::ProtectChildren(ScrollBox->widget());
    TranslateForm();
    // The frame starts hidden; UpdateControls shows it once the selection has a class.
    QWidget::hide();
}

TKXObjectPropsFrame::~TKXObjectPropsFrame()
{
    // PnlCustom is destroyed only later, with the QWidget base, so the filter is removed first to
    // keep its events away from a frame that is being destroyed.
    PnlCustom->removeEventFilter(this);
    // The block shown goes with PnlCustom; the others are in no widget.
    for (const auto &[row, block] : m_blocks)
        if (block != m_shownBlock)
            delete block;
}

// Each panel is a child of the scroll widget and is appended to m_panels, so the order of creation
// is the order on screen. fitWidth walks the same layout.
QWidget *TKXObjectPropsFrame::createPanel(const char *name)
{
    auto *panel = Named<QWidget>(name, ScrollBox->widget());
    m_panels->addWidget(panel);
    return panel;
}

void TKXObjectPropsFrame::createControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *title = Named<QWidget>("PnlTitleBar", this);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(8, 4, 4, 4);
    PnlTitle = Named<QLabel>("PnlTitle", title);
    DeleteObjBtn = ToolButton("DeleteObjBtn", QStringLiteral("╳"), title, false);
    titleRow->addWidget(PnlTitle, 1);
    titleRow->addWidget(DeleteObjBtn);
    outer->addWidget(title);
    // Deleting is left to the owner through OnDeleteObject; with no handler set, the button does
    // nothing.
    connect(DeleteObjBtn, &QToolButton::clicked, this, [this] {
        if (OnDeleteObject)
            OnDeleteObject(this);
    });

    ScrollBox = Named<QScrollArea>("ScrollBox", this);
    // Widget-resizable lets the inner widget follow the viewport's width, so the panels stretch
    // across it.
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidget(new QWidget);
    m_panels = new QVBoxLayout(ScrollBox->widget());
    m_panels->setContentsMargins(6, 0, 6, 6);
    outer->addWidget(ScrollBox, 1);

    // PnlObj: section and name, for service.
    PnlObj = createPanel("PnlObj");
    {
        auto *l = new QVBoxLayout(PnlObj);
        l->setContentsMargins(0, 0, 0, 0);
        LSection = Named<QLabel>("LSection", PnlObj);
        LName = Named<QLabel>("LName", PnlObj);
        l->addWidget(LSection);
        l->addWidget(LName);
    }

    PnlTextField = createPanel("PnlTextField");
    {
        auto *l = new QVBoxLayout(PnlTextField);
        l->setContentsMargins(0, 0, 0, 0);
        MemoText = Named<QPlainTextEdit>("MemoText", PnlTextField);
        MemoText->setFixedHeight(80);
        l->addWidget(MemoText);
        connect(MemoText, &QPlainTextEdit::textChanged, this, &TKXObjectPropsFrame::memoTextChanged);
    }

    PnlDataField = createPanel("PnlDataField");
    {
        auto *l = new QVBoxLayout(PnlDataField);
        l->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        LField = Named<QLabel>("LField", PnlDataField);
        ComboField = Named<QComboBox>("ComboField", PnlDataField);
        // One item per field from phfNone to phfCurrentDate, in order. fieldChanged stores the
        // combo index itself, and UpdateControls reads the stored value back as an index, so the
        // two must keep this order.
        for (int f = phfNone; f <= phfCurrentDate; ++f)
            ComboField->addItem(KXConst::FieldCaption(TKXField(f)));
        row->addWidget(LField);
        row->addWidget(ComboField, 1);
        l->addLayout(row);
        RadioRecentMeas = Named<QRadioButton>("RadioRecentMeas", PnlDataField);
        RadioAllMeas = Named<QRadioButton>("RadioAllMeas", PnlDataField);
        RadioFilter = Named<QRadioButton>("RadioFilter", PnlDataField);
        // The three radios share a parent, so Qt's auto-exclusivity keeps at most one checked
        // without a button group.
        for (QRadioButton *r : {RadioRecentMeas, RadioAllMeas, RadioFilter})
            l->addWidget(r);
        connect(ComboField, &QComboBox::currentIndexChanged, this, &TKXObjectPropsFrame::fieldChanged);
        // Connected to clicked, not toggled, so only a choice by the user writes. The setChecked
        // calls in UpdateControls emit no clicked.
        connect(RadioRecentMeas, &QRadioButton::clicked, this, [this] { dataViewClicked(floCurrentRecord); });
        connect(RadioAllMeas, &QRadioButton::clicked, this, [this] { dataViewClicked(floAllSelectedRecords); });
        connect(RadioFilter, &QRadioButton::clicked, this, [this] { dataViewClicked(floFilterContent); });
    }

    PnlCustom = createPanel("PnlCustom");
    // Watched for resizes, so that the block shown keeps the panel's width (see eventFilter).
    PnlCustom->installEventFilter(this);

    PnlImage = createPanel("PnlImage");
    {
        auto *l = new QVBoxLayout(PnlImage);
        l->setContentsMargins(0, 0, 0, 0);
        LFileName = Named<QLabel>("LFileName", PnlImage);
        BtnSelectFile = Named<QToolButton>("BtnSelectFile", PnlImage);
        l->addWidget(LFileName);
        l->addWidget(BtnSelectFile);
        connect(BtnSelectFile, &QToolButton::clicked, this, &TKXObjectPropsFrame::selectFileClicked);
    }

    PnlFont = createPanel("PnlFont");
    {
        auto *l = new QVBoxLayout(PnlFont);
        l->setContentsMargins(0, 0, 0, 0);
        LFontName = Named<QLabel>("LFontName", PnlFont);
        ComboFont = Named<QComboBox>("ComboFont", PnlFont);
        // Each family is drawn in its own font. Items of one size keep the list from
        // measuring every family, which would load every installed font at start.
        if (auto *list = qobject_cast<QListView *>(ComboFont->view()))
            list->setUniformItemSizes(true);
        // Families named DEFAULT (in any case) or starting with @ are left out. Every other family
        // gets its own QFont in FontRole, so the list draws each name in its own face.
        for (const QString &family : QFontDatabase::families()) {
            if (family.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0 || family.startsWith(u'@'))
                continue;
            ComboFont->addItem(family);
            ComboFont->setItemData(ComboFont->count() - 1, QFont(family), Qt::FontRole);
        }
        auto *row = new QHBoxLayout;
        ComboFontSize = Named<QComboBox>("ComboFontSize", PnlFont);
        ComboFontSize->setEditable(true);
        for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
            ComboFontSize->addItem(QString::number(size));
        // The validator only keeps typed text numeric; fontSizeChanged does the real clamping.
        ComboFontSize->setValidator(new QIntValidator(0, 99999, ComboFontSize));
        BtnBold = ToolButton("BtnBold", QString(), PnlFont, true);
        BtnItalic = ToolButton("BtnItalic", QString(), PnlFont, true);
        BtnUnderline = ToolButton("BtnUnderline", QString(), PnlFont, true);
        BtnFontColor = ToolButton("BtnFontColor", QString(), PnlFont, false);
        row->addWidget(ComboFontSize, 1);
        for (QToolButton *b : {BtnBold, BtnItalic, BtnUnderline, BtnFontColor})
            row->addWidget(b);
        l->addWidget(LFontName);
        l->addWidget(ComboFont);
        l->addLayout(row);
        connect(ComboFont, &QComboBox::currentIndexChanged, this, &TKXObjectPropsFrame::fontNameChanged);
        // currentTextChanged fires on every keystroke in the editable combo, so each digit typed
        // applies a size at once.
        connect(ComboFontSize, &QComboBox::currentTextChanged, this, &TKXObjectPropsFrame::fontSizeChanged);
        for (QToolButton *b : {BtnBold, BtnItalic, BtnUnderline})
            connect(b, &QToolButton::clicked, this, &TKXObjectPropsFrame::fontStyleClicked);
        connect(BtnFontColor, &QToolButton::clicked, this, &TKXObjectPropsFrame::fontColorClicked);
    }

    PnlAlignment = createPanel("PnlAlignment");
    {
        auto *l = new QHBoxLayout(PnlAlignment);
        l->setContentsMargins(0, 0, 0, 0);
        LAlign = Named<QLabel>("LAlign", PnlAlignment);
        l->addWidget(LAlign, 1);
        // Exclusive by default. Ids 0..2 follow button order (left, centre, right and top, centre,
        // bottom), and the handlers store the id itself as the alignment value.
        HAlignGroup = new QButtonGroup(this);
        VAlignGroup = new QButtonGroup(this);
        const char *const hNames[] = {"BtnHAlignLeft", "BtnHAlignCenter", "BtnHAlignRight"};
        const char *const vNames[] = {"BtnVAlignTop", "BtnVAlignCenter", "BtnVAlignBottom"};
        const char *const hGlyphs[] = {"⇤", "↔", "⇥"};
        const char *const vGlyphs[] = {"⤒", "↕", "⤓"};
        for (int i = 0; i < 3; ++i) {
            auto *b = ToolButton(hNames[i], QString::fromUtf8(hGlyphs[i]), PnlAlignment, true);
            HAlignGroup->addButton(b, i);
            l->addWidget(b);
        }
        for (int i = 0; i < 3; ++i) {
            auto *b = ToolButton(vNames[i], QString::fromUtf8(vGlyphs[i]), PnlAlignment, true);
            VAlignGroup->addButton(b, i);
            l->addWidget(b);
        }
        connect(HAlignGroup, &QButtonGroup::idClicked, this, &TKXObjectPropsFrame::hAlignClicked);
        connect(VAlignGroup, &QButtonGroup::idClicked, this, &TKXObjectPropsFrame::vAlignClicked);
    }

    PnlBorders = createPanel("PnlBorders");
    {
        auto *l = new QHBoxLayout(PnlBorders);
        l->setContentsMargins(0, 0, 0, 0);
        LBorders = Named<QLabel>("LBorders", PnlBorders);
        l->addWidget(LBorders, 1);
        // The lambda captures i, so borderClicked gets the side as a FrameNames index.
        for (int i = 0; i < 4; ++i) {
            BtnFrame[i] = ToolButton(FrameNames[i], QString::fromUtf8(FrameGlyphs[i]), PnlBorders, true);
            l->addWidget(BtnFrame[i]);
            connect(BtnFrame[i], &QToolButton::clicked, this, [this, i] { borderClicked(i); });
        }
        ComboPenWidth = Named<QComboBox>("ComboPenWidth", PnlBorders);
        ComboPenWidth->setEditable(true);
        // Editable, with common widths as items. penWidthChanged accepts any positive number
        // typed, with a comma or a dot.
        for (const char *w : {"0.25", "0.5", "0.75", "1", "1.5", "2", "3", "4", "6"})
            ComboPenWidth->addItem(QLatin1String(w));
        ComboPenWidth->setFixedWidth(60);
        l->addWidget(ComboPenWidth);
        connect(ComboPenWidth, &QComboBox::currentTextChanged, this, &TKXObjectPropsFrame::penWidthChanged);
    }

    PnlBrush = createPanel("PnlBrush");
    {
        auto *l = new QHBoxLayout(PnlBrush);
        l->setContentsMargins(0, 0, 0, 0);
        LFill = Named<QLabel>("LFill", PnlBrush);
        BtnFillColor = ToolButton("BtnFillColor", QString(), PnlBrush, false);
        LTransparency = Named<QLabel>("LTransparency", PnlBrush);
        TrackTransparency = Named<QSlider>("TrackTransparency", PnlBrush);
        TrackTransparency->setOrientation(Qt::Horizontal);
        // The slider position is inverted alpha: position 0 is alpha 255 and position 255 is alpha
        // 0 (see BrushColor).
        TrackTransparency->setRange(0, 255);
        EditTransparency = Named<QLineEdit>("EditTransparency", PnlBrush);
        EditTransparency->setFixedWidth(40);
        // Up to three digits may be typed; transparencyEdited clamps the value to 0..100.
        EditTransparency->setValidator(new QIntValidator(0, 999, EditTransparency));
        l->addWidget(LFill);
        l->addWidget(BtnFillColor);
        l->addWidget(LTransparency);
        l->addWidget(TrackTransparency, 1);
        l->addWidget(EditTransparency);
        connect(BtnFillColor, &QToolButton::clicked, this, &TKXObjectPropsFrame::fillColorClicked);
        connect(TrackTransparency, &QSlider::valueChanged, this, &TKXObjectPropsFrame::transparencyMoved);
        connect(EditTransparency, &QLineEdit::editingFinished, this, &TKXObjectPropsFrame::transparencyEdited);
    }

    PnlSize = createPanel("PnlSize");
    {
        auto *l = new QHBoxLayout(PnlSize);
        l->setContentsMargins(0, 0, 0, 0);
        LWidth = Named<QLabel>("LWidth", PnlSize);
        EditWidth = Named<QLineEdit>("EditWidth", PnlSize);
        LWidthUnit = Named<QLabel>("LWidthUnit", PnlSize);
        LHeight = Named<QLabel>("LHeight", PnlSize);
        EditHeight = Named<QLineEdit>("EditHeight", PnlSize);
        LHeightUnit = Named<QLabel>("LHeightUnit", PnlSize);
        for (QWidget *w :
             std::initializer_list<QWidget *>{LWidth, EditWidth, LWidthUnit, LHeight, EditHeight, LHeightUnit})
            l->addWidget(w);
        // editingFinished fires on Return and when the edit loses focus; sizeEdited acts only when
        // the text was modified.
        connect(EditWidth, &QLineEdit::editingFinished, this, [this] { sizeEdited(true); });
        connect(EditHeight, &QLineEdit::editingFinished, this, [this] { sizeEdited(false); });
    }

    PnlLine = createPanel("PnlLine");
    {
        auto *l = new QVBoxLayout(PnlLine);
        l->setContentsMargins(0, 0, 0, 0);
        LLinePos = Named<QLabel>("LLinePos", PnlLine);
        l->addWidget(LLinePos);
        auto *row = new QHBoxLayout;
        LinePosGroup = new QButtonGroup(this);
        for (int i = 0; i < 9; ++i) {
            auto *b = ToolButton(LinePosNames[i], QString::fromUtf8(LinePosGlyphs[i]), PnlLine, true);
            // The ids are the LinePositions values, so idClicked hands linePosClicked the value to
            // store directly.
            LinePosGroup->addButton(b, LinePositions[i]);
            row->addWidget(b);
        }
        l->addLayout(row);
        connect(LinePosGroup, &QButtonGroup::idClicked, this, &TKXObjectPropsFrame::linePosClicked);
    }

    // "PnlBottom" names the main window's bottom bar, which scripts reach by that name.
    PnlBottom = createPanel("PnlScope");
    {
        auto *l = new QVBoxLayout(PnlBottom);
        l->setContentsMargins(0, 0, 0, 0);
        LScope = Named<QLabel>("LScope", PnlBottom);
        SwitchAllProjects = Named<QCheckBox>("SwitchAllProjects", PnlBottom);
        SwitchAllPages = Named<QCheckBox>("SwitchAllPages", PnlBottom);
        ScopeLine = Named<QFrame>("ScopeLine", PnlBottom);
        ScopeLine->setFixedHeight(4);
        ScopeLine->setAutoFillBackground(true);
        for (QWidget *w : std::initializer_list<QWidget *>{LScope, SwitchAllProjects, SwitchAllPages, ScopeLine})
            l->addWidget(w);
        connect(SwitchAllProjects, &QCheckBox::clicked, this, &TKXObjectPropsFrame::scopeSwitchClicked);
        connect(SwitchAllPages, &QCheckBox::clicked, this, &TKXObjectPropsFrame::scopeSwitchClicked);
    }
    // The stretch keeps the panels packed at the top, whichever ones are hidden.
    m_panels->addStretch(1);
    // Gives both colour buttons their first icons from the members' initial colours.
    showFillColor(m_fillColor);
    showFontColor(m_fontColor);
}

void TKXObjectPropsFrame::SetMeasUnits(uint8_t units)
{
    // Only MeasUnitsInch selects inches; every other unit shows millimetres.
    m_measUnits = units == KXLib::MeasUnitsInch ? 1 : 0;
    updateSizeUnits();
}

void TKXObjectPropsFrame::updateSizeUnits()
{
    const QString unit = m_measUnits == 1 ? QStringLiteral("in") : QStringLiteral("mm");
    LWidthUnit->setText(unit);
    LHeightUnit->setText(unit);
}

void TKXObjectPropsFrame::TranslateForm()
{
    // Sets every caption from the current language. showScope also calls this on each refill, so
    // it stays cheap: fitWidth returns at once while the language is unchanged.
    setWindowTitle(LangText(txtTitle));
    DeleteObjBtn->setToolTip(LangText(txtDelete));
    LField->setText(LangText(txtField));
    RadioRecentMeas->setText(LangText(txtRecentMeas));
    RadioAllMeas->setText(LangText(txtAllMeasurements));
    RadioFilter->setText(LangText(txtFilter));
    BtnSelectFile->setText(LangText(txtSelectFile));
    LFontName->setText(LangText(txtFontName));
    BtnBold->setText(LangText(txtFontBoldChar));
    BtnItalic->setText(LangText(txtFontItalicChar));
    BtnUnderline->setText(LangText(txtFontUnderlineChar));
    LAlign->setText(LangText(txtAlignment));
    LBorders->setText(LangText(txtBorders));
    LFill->setText(LangText(txtObjectFill));
    LTransparency->setText(LangText(txtTransparency));
    LWidth->setText(LangText(txtWidth));
    LHeight->setText(LangText(txtHeight));
    updateSizeUnits();
    LLinePos->setText(LangText(txtLinePosition));
    LScope->setText(LangText(txtObjectScope));
    showScopeCaptions();
    // A label that shows a file name keeps it; only an empty label gets the no-file caption.
    if (LFileName->text().isEmpty())
        LFileName->setText(LangText(txtNoFileSelected));
    fitWidth();
}

// OnHide runs only when the frame was visible, so repeated calls report the hide once.
void TKXObjectPropsFrame::Hide()
{
    if (!isVisible())
        return;
    QWidget::hide();
    if (OnHide)
        OnHide(this);
}

// --- selection -------------------------------------------------------------------------------------

TKXGraphObjects *TKXObjectPropsFrame::objects() const
{
    // Without a report there are no objects, and every method based on the selection then sees an
    // empty one.
    return m_context.Report ? &m_context.Report->Objects() : nullptr;
}

// Rebuilt from the report's selection on each call, so handlers always act on the current
// selection.
std::vector<TKXCustomObj *> TKXObjectPropsFrame::selection() const
{
    std::vector<TKXCustomObj *> result;
    if (TKXGraphObjects *objs = objects())
        for (int i = 0; i < objs->SelectedCount(); ++i)
            result.push_back(objs->GetSelected(i));
    return result;
}

// Returns empty when nothing is selected or when any object's value differs from the first. A
// common value that is itself empty looks the same, so callers treat empty as "no value" (for
// example, aligns "1", "1", "2" give "").
QString TKXObjectPropsFrame::commonFieldValue(TObjField field) const
{
    const std::vector<TKXCustomObj *> objs = selection();
    if (objs.empty())
        return QString();
    const QString value = objs.front()->GetFieldAsString(field);
    for (const TKXCustomObj *obj : objs)
        if (obj->GetFieldAsString(field) != value)
            return QString();
    return value;
}

// Returns while m_updating is set, so controls set during filling never write back. Otherwise it
// changes every selected object, then reports the sender through propsChanged.
void TKXObjectPropsFrame::apply(QObject *sender, const std::function<void(TKXCustomObj *)> &change)
{
    if (m_updating)
        return;
    for (TKXCustomObj *obj : selection())
        change(obj);
    propsChanged(sender);
}

// Silenced while filling, as apply is.
void TKXObjectPropsFrame::propsChanged(QObject *sender)
{
    if (!m_updating && OnPropsChanged)
        OnPropsChanged(sender);
}

// --- filling ----------------------------------------------------------------------------------------

void TKXObjectPropsFrame::UpdateControls()
{
    // With no objects the class is null, and the frame hides.
    TKXGraphObjects *objs = objects();
    m_currentObjClass = objs ? objs->SelectedClass() : nullptr;
    // Visibility is set before the empty check below returns, so a selection with a class always
    // shows the frame.
    setVisible(m_currentObjClass != nullptr);
    PnlTitle->setVisible(true);
    const std::vector<TKXCustomObj *> sel = selection();
    if (sel.empty())
        return;
    // From here to the end, signals emitted by setting controls reach handlers that see m_updating
    // and return. The rollback restores the old value on every exit.
    const QScopedValueRollback<bool> guard(m_updating, true);
    TKXCustomObj *first = sel.front();
    // True when the selected class is info's class or one derived from it.
    const auto is = [this](const TKXObjClassInfo &info) {
        return m_currentObjClass && m_currentObjClass->InheritsFrom(&info);
    };

    PnlTitle->setText(KXGraphObjects::ObjTypeLangId(first->ObjType()));
    // Section and name mean something for one object only, so with several selected they are
    // blanked.
    LSection->setText(sel.size() == 1 ? first->IniSection() : QString());
    LName->setText(sel.size() == 1 ? first->ObjName() : QString());

    showScope();

    const bool textField = is(TKXTextField::ClassInfo);
    const bool dataField = is(TKXDataField::ClassInfo);
    const bool image = is(TKXImageObj::ClassInfo);
    // Alignment is shown for text fields and images. A mixed or missing value reads as -1, which
    // leaves every button up.
    if (textField || image) {
        const int h = KXLib::StrToIntDef(commonFieldValue(ofHAlign), -1);
        const int v = KXLib::StrToIntDef(commonFieldValue(ofVAlign), -1);
        checkOnly(HAlignGroup, h);
        checkOnly(VAlignGroup, v);
    }
    // The memo gets LF-only text decoded from the common content field; memoTextChanged encodes it
    // again with CRLF.
    if (textField)
        MemoText->setPlainText(ToMemoLineBreaks(KXTextField::ContentFieldToText(commonFieldValue(ofContent))));
    // Used only to decide whether the view radios show: 35 hides them. The first object's field
    // raises it to 115 when it is a date, a date-time or one in phfTraceID..phfUser10.
    int dataFieldHeight = 35;
    if (dataField) {
        const QString field = commonFieldValue(ofDataField);
        // A mixed (empty) field clears the combo with -1, which fieldChanged ignores.
        ComboField->setCurrentIndex(field.isEmpty() ? -1 : KXLib::StrToIntDef(field, -1));
        // A mixed or unknown view checks the recent-measurement radio.
        const int view = KXLib::StrToIntDef(commonFieldValue(ofMeasDataView), 0);
        (view == floAllSelectedRecords ? RadioAllMeas
         : view == floFilterContent    ? RadioFilter
                                       : RadioRecentMeas)
            ->setChecked(true);
        const int firstField = KXLib::StrToIntDef(first->GetFieldAsString(ofDataField), 0);
        if (firstField == phfMeasDate || firstField == phfMeasDateTime
            || (firstField >= phfTraceID && firstField <= phfUser10))
            dataFieldHeight = 115;
    }
    for (QRadioButton *r : {RadioRecentMeas, RadioAllMeas, RadioFilter})
        r->setVisible(dataFieldHeight > 35);
    if (image) {
        const QString file = static_cast<TKXImageObj *>(first)->FileName();
        LFileName->setText(file.isEmpty() ? LangText(txtNoFileSelected) : QFileInfo(file).fileName());
        LFileName->setToolTip(file);
        LFileName->setStyleSheet(file.isEmpty() ? QStringLiteral("color: #c0c0c0") : QStringLiteral("color: white"));
    }

    // Font: the common name and size, the first object's style and colour.
    const QString fontName =
        sel.size() > 1
                && std::any_of(sel.begin(), sel.end(),
                               [&](TKXCustomObj *o) { return o->Font().Name != first->Font().Name; })
            ? QString()
            : first->Font().Name;
    // fontName is empty when any two selected objects' names differ; with one object it is that
    // object's name.
    int fontIndex = ComboFont->findText(fontName);
    if (fontIndex < 0 && !fontName.isEmpty()) {
        // A family this system lacks (drawn with a substitute) still shows its name.
        ComboFont->insertItem(0, fontName);
        fontIndex = 0;
    }
    ComboFont->setCurrentIndex(fontIndex);
    // The memo takes the family too, so typed text previews in that face; its size and style stay
    // as they are.
    QFont memoFont = MemoText->font();
    if (!fontName.isEmpty())
        memoFont.setFamily(fontName);
    MemoText->setFont(memoFont);
    const bool sameSize =
        std::all_of(sel.begin(), sel.end(), [&](TKXCustomObj *o) { return o->Font().Size == first->Font().Size; });
    // The size text is blank when sizes differ. The currentTextChanged this emits meets m_updating
    // in fontSizeChanged and writes nothing.
    ComboFontSize->setCurrentText(sameSize ? QString::number(first->Font().Size) : QString());
    // Style and colour come from the first object alone, mixed or not.
    BtnBold->setChecked(first->Font().Style.testFlag(TFontStyle::fsBold));
    BtnItalic->setChecked(first->Font().Style.testFlag(TFontStyle::fsItalic));
    BtnUnderline->setChecked(first->Font().Style.testFlag(TFontStyle::fsUnderline));
    showFontColor(ColorToQColor(first->Font().Color));

    // Borders follow the first object. SetBorderFlag also sets the m_frame members, which
    // borderClicked toggles from.
    SetBorderFlag(first->BorderFlags());
    const bool samePen =
        std::all_of(sel.begin(), sel.end(), [&](TKXCustomObj *o) { return o->PenSize() == first->PenSize(); });
    // Two decimals with a dot, or blank when pen widths differ.
    ComboPenWidth->setCurrentText(samePen ? KXLib::DoubleToStr(first->PenSize(), 2, u'.') : QString());
    SetBrushColor(first->Color());
    SetObjSize(first->Size());
    checkOnly(LinePosGroup, first->LinePos());

    const bool feature = is(TKXFeatureObj::ClassInfo);
    // The object panel shows only in service mode, and only when the context supplies that check.
    PnlObj->setVisible(m_context.ServiceMode && m_context.ServiceMode());
    // Exact class, not derived: classes derived from TKXTextField get the alignment and font
    // panels but no memo.
    PnlTextField->setVisible(m_currentObjClass == &TKXTextField::ClassInfo);
    PnlDataField->setVisible(dataField);
    PnlImage->setVisible(image);
    // The font panel shows only when every selected object uses a font.
    PnlFont->setVisible(first->UsesFont()
                        && std::all_of(sel.begin(), sel.end(), [](TKXCustomObj *o) { return o->UsesFont(); }));
    PnlAlignment->setVisible(textField || image);
    // Feature objects get the line-position panel instead of the scope panel.
    PnlLine->setVisible(feature);
    PnlBottom->setVisible(!feature);

    // The kind's own block is set after the shared panels, still under the guard.
    updateCustomPanel();
    fitWidth();
}

void TKXObjectPropsFrame::showScope()
{
    const std::vector<TKXCustomObj *> sel = selection();
    if (sel.empty())
        return;
    // The switches follow the first object; only the colour line reflects a mix, turning grey.
    const uint32_t s = sel.front()->Scope();
    const bool mixed = std::any_of(sel.begin(), sel.end(), [s](TKXCustomObj *o) { return o->Scope() != s; });
    const bool frontPage =
        m_context.Report && m_context.Report->PageNo() == 1 && m_context.Report->PageSetup().DifferentFirstPage;
    // A scope reaches one object only: with several selected the switches stay put.
    const bool single = sel.size() == 1;
    // A scope reaches one object only, so both switches lock when several are selected.
    SwitchAllProjects->setEnabled(single);
    // The pages switch also locks on page 1 of a setup whose first page differs.
    SwitchAllPages->setEnabled(single && !frontPage);
    // A switch is checked when its bit is cleared: scope 2 checks both switches, 14 checks
    // neither.
    SwitchAllProjects->setChecked((s & 6) != 6);
    SwitchAllPages->setChecked((s & 10) != 10);
    QPalette palette = ScopeLine->palette();
    palette.setColor(QPalette::Window, ColorToQColor(ScopeColor(mixed ? 0xFFFF : s)));
    ScopeLine->setPalette(palette);
    // Refreshes the switch captions to their new states. setChecked emits no clicked, so
    // scopeSwitchClicked does not run here.
    TranslateForm();
}

// --- properties -----------------------------------------------------------------------------------

uint32_t TKXObjectPropsFrame::BorderFlag() const
{
    // For example, left and bottom give 1 | 8 = 9.
    return (m_frameLeft ? 1 : 0) | (m_frameTop ? 2 : 0) | (m_frameRight ? 4 : 0) | (m_frameBottom ? 8 : 0);
}

// Only the four side bits are read; the buttons take the same bits through FrameBits.
void TKXObjectPropsFrame::SetBorderFlag(uint32_t flags)
{
    m_frameLeft = flags & 1;
    m_frameTop = flags & 2;
    m_frameRight = flags & 4;
    m_frameBottom = flags & 8;
    for (int i = 0; i < 4; ++i)
        BtnFrame[i]->setChecked(flags & FrameBits[i]);
}

// The alpha sits in the top byte over the low 24 bits of QColor::rgb(). For example, slider
// position 64 gives alpha 255 - 64 = 191.
TAlphaColor TKXObjectPropsFrame::BrushColor() const
{
    const uint32_t alpha = 255 - TrackTransparency->value();
    return alpha << 24 | (m_fillColor.rgb() & 0x00FFFFFF);
}

// The inverse of BrushColor, under the guard so that moving the slider does not write back. Alpha
// 191 puts the slider at 64 and the edit at TransparencyPercent(64) = 25.
void TKXObjectPropsFrame::SetBrushColor(TAlphaColor color)
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    showFillColor(QColor::fromRgb(color & 0x00FFFFFF));
    const int position = 255 - int(color >> 24);
    TrackTransparency->setValue(position);
    EditTransparency->setText(QString::number(TransparencyPercent(position)));
}

TSize TKXObjectPropsFrame::ObjSize() const
{
    // Empty text gives the caller's default. Text that does not read as a positive number, such as
    // "0" or "abc", gives -1. A comma counts as the decimal point, and the value is converted from
    // the shown unit to page units.
    const auto read = [this](const QLineEdit *edit, int defaultUnits) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            return defaultUnits;
        const std::optional<long double> read = KXLib::ReadFloat(QString(text).replace(u',', u'.'), u'.');
        const double value = read ? double(*read) : 0;
        if (!(value > 0))
            return -1;
        return m_measUnits == 1 ? ZelGraphics::InchToPageUnits(float(value))
                                : ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, float(value));
    };
    // The defaults apply per edit, so a blank width next to a valid height still gives a size.
    return {read(EditWidth, 472), read(EditHeight, 354)};
}

// Shows inches with two decimals, or millimetres as QString::number writes them. The modified
// flags are cleared, so a later editingFinished without typing changes nothing.
void TKXObjectPropsFrame::SetObjSize(TSize size)
{
    const auto show = [this](int units) {
        return m_measUnits == 1
                   ? KXLib::DoubleToStr(ZelGraphics::UnitsToInch(units, ZelGraphics::LayoutPageUnit), 2, u'.')
                   : QString::number(ZelGraphics::UnitsToMM(units, ZelGraphics::LayoutPageUnit));
    };
    EditWidth->setText(show(size.cx));
    EditHeight->setText(show(size.cy));
    EditWidth->setModified(false);
    EditHeight->setModified(false);
}

// Keeps the colour as the next dialog's starting value and as BrushColor's RGB, and redraws the
// button's bar.
void TKXObjectPropsFrame::showFillColor(const QColor &colour)
{
    m_fillColor = colour;
    BtnFillColor->setIcon(ColourBarIcon(colour));
}

// Keeps the colour as the font dialog's starting value and redraws the button's bar.
void TKXObjectPropsFrame::showFontColor(const QColor &colour)
{
    m_fontColor = colour;
    BtnFontColor->setIcon(ColourBarIcon(colour));
}

// --- handlers --------------------------------------------------------------------------------------

void TKXObjectPropsFrame::memoTextChanged()
{
    // Runs on every keystroke, and also on setPlainText while filling, which apply drops. The text
    // goes back to CRLF and is encoded before each object stores it; UpdateData then runs per
    // object.
    const QString text = KXTextField::TextToContentField(ToStoredLineBreaks(MemoText->toPlainText()));
    apply(MemoText, [&](TKXCustomObj *obj) {
        obj->SetFieldAsString(ofContent, text);
        obj->UpdateData();
    });
}

// -1 comes from clearing the combo for mixed fields and writes nothing.
void TKXObjectPropsFrame::fieldChanged(int index)
{
    if (index < 0)
        return;
    apply(ComboField, [&](TKXCustomObj *obj) {
        // Only data fields take the field; other selected objects are skipped, though the change
        // is still reported.
        if (dynamic_cast<TKXDataField *>(obj)) {
            obj->SetFieldAsString(ofDataField, QString::number(index));
            obj->UpdateData();
        }
    });
}

void TKXObjectPropsFrame::dataViewClicked(int view)
{
    apply(sender(), [&](TKXCustomObj *obj) {
        if (dynamic_cast<TKXDataField *>(obj))
            obj->SetFieldAsString(ofMeasDataView, QString::number(view));
    });
}

void TKXObjectPropsFrame::hAlignClicked(int align)
{
    // The clicked button is passed on as the sender; the id (0..2) is stored as text.
    apply(HAlignGroup->button(align),
          [&](TKXCustomObj *obj) { obj->SetFieldAsString(ofHAlign, QString::number(align)); });
}

void TKXObjectPropsFrame::vAlignClicked(int align)
{
    apply(VAlignGroup->button(align),
          [&](TKXCustomObj *obj) { obj->SetFieldAsString(ofVAlign, QString::number(align)); });
}

void TKXObjectPropsFrame::fontNameChanged(int index)
{
    const QString name = ComboFont->itemText(index);
    // The list and the memo show the name in its font even while filling.
    QFont font = ComboFont->font();
    font.setFamily(name);
    ComboFont->setFont(font);
    // The font is updated before this check, so the combo follows even a cleared index, while -1
    // writes nothing.
    if (index < 0)
        return;
    apply(ComboFont, [&](TKXCustomObj *obj) { obj->Font().Name = name; });
}

void TKXObjectPropsFrame::fontSizeChanged()
{
    if (m_updating)
        return;
    // Text that is not a number falls back to 10, and every size is clamped: "0" gives 1 and
    // "5000" gives 1638.
    const int size = std::clamp(KXLib::StrToIntDef(ComboFontSize->currentText(), 10), FontSizeMin, FontSizeMax);
    apply(ComboFontSize, [&](TKXCustomObj *obj) { obj->Font().Size = size; });
}

void TKXObjectPropsFrame::fontStyleClicked()
{
    // The three buttons replace bold, italic and underline on each object; strike-out, which has
    // no button, is kept from each object's own style.
    TFontStyles style;
    style.setFlag(TFontStyle::fsBold, BtnBold->isChecked());
    style.setFlag(TFontStyle::fsItalic, BtnItalic->isChecked());
    style.setFlag(TFontStyle::fsUnderline, BtnUnderline->isChecked());
    apply(sender(),
          [&](TKXCustomObj *obj) { obj->Font().Style = (obj->Font().Style & TFontStyle::fsStrikeOut) | style; });
}

void TKXObjectPropsFrame::fontColorClicked()
{
    // Checked first so that no dialog opens while filling. When the dialog returns false, nothing
    // changes.
    if (m_updating)
        return;
    QColor colour = m_fontColor;
    if (!KXDialogs::DialogService().ChooseColour(this, colour))
        return;
    showFontColor(colour);
    const TColor value = QColorToColor(colour);
    apply(BtnFontColor, [&](TKXCustomObj *obj) { obj->Font().Color = value; });
}

void TKXObjectPropsFrame::fillColorClicked()
{
    if (m_updating)
        return;
    // The dialog starts at the shown fill. The chosen colour keeps the slider's transparency,
    // because BrushColor joins the two.
    QColor colour = m_fillColor;
    if (!KXDialogs::DialogService().ChooseColour(this, colour))
        return;
    showFillColor(colour);
    const TAlphaColor value = BrushColor();
    apply(BtnFillColor, [&](TKXCustomObj *obj) { obj->SetColor(value); });
}

void TKXObjectPropsFrame::transparencyMoved(int position)
{
    if (m_updating)
        return;
    // Each slider step writes the fill. The edit is refreshed and marked unmodified so that its
    // own editingFinished does not write again.
    EditTransparency->setText(QString::number(TransparencyPercent(position)));
    EditTransparency->setModified(false);
    const TAlphaColor value = BrushColor();
    apply(TrackTransparency, [&](TKXCustomObj *obj) { obj->SetColor(value); });
}

void TKXObjectPropsFrame::transparencyEdited()
{
    // Leaving the edit untouched changes nothing (several objects keep their fills).
    if (m_updating || !EditTransparency->isModified())
        return;
    EditTransparency->setModified(false);
    // Values over 100 and non-numbers are brought into range: "250" gives 100 and "x" gives 0.
    const int percent = std::clamp(KXLib::StrToIntDef(EditTransparency->text(), 0), 0, 100);
    {
        // The slider moves under the guard, so transparencyMoved does not write before apply
        // below.
        const QScopedValueRollback<bool> guard(m_updating, true);
        TrackTransparency->setValue(TransparencyPosition(percent));
    }
    const TAlphaColor value = BrushColor();
    apply(EditTransparency, [&](TKXCustomObj *obj) { obj->SetColor(value); });
}

void TKXObjectPropsFrame::borderClicked(int side)
{
    if (m_updating)
        return;
    // Toggles the frame's copy of the side, seeded from the first object, then writes all four
    // sides to every selected object, so with several selected they all end with the same sides.
    bool *toggles[] = {&m_frameLeft, &m_frameTop, &m_frameRight, &m_frameBottom};
    *toggles[side] = !*toggles[side];
    BtnFrame[side]->setChecked(*toggles[side]);
    // Only the sides change: the pen width is the pen-width list's own.
    const uint32_t flags = BorderFlag();
    apply(BtnFrame[side], [&](TKXCustomObj *obj) { obj->SetBorderFlags(uint16_t(flags)); });
}

// Blank text (mixed widths) writes nothing. A comma counts as the decimal point, and anything not
// positive becomes 1: "0,5" gives 0.5 and "-2" gives 1.
void TKXObjectPropsFrame::penWidthChanged()
{
    if (m_updating || ComboPenWidth->currentText().trimmed().isEmpty())
        return;
    const std::optional<long double> read =
        KXLib::ReadFloat(ComboPenWidth->currentText().trimmed().replace(u',', u'.'), u'.');
    double width = read ? double(*read) : 0;
    if (!(width > 0))
        width = 1;
    apply(ComboPenWidth, [&](TKXCustomObj *obj) { obj->SetPenSize(float(width)); });
}

// Does not go through apply: it sets each object's position itself and then realigns all the
// page's objects in the page's main rect before reporting.
void TKXObjectPropsFrame::linePosClicked(int linePos)
{
    if (m_updating)
        return;
    for (TKXCustomObj *obj : selection())
        obj->SetLinePos(linePos);
    if (m_context.Report)
        m_context.Report->Objects().RealignObjects(m_context.Report->PageMainRect(), true);
    // The pressed button of the group is reported as the sender.
    propsChanged(LinePosGroup->button(linePos));
}

void TKXObjectPropsFrame::sizeEdited(bool width)
{
    QLineEdit *edit = width ? EditWidth : EditHeight;
    if (m_updating || !edit->isModified())
        return;
    edit->setModified(false);
    // ObjSize reads both edits, but only the dimension just edited is written, so a blank other
    // edit's default goes unused.
    const TSize size = ObjSize();
    const int value = width ? size.cx : size.cy;
    if (value <= 0)
        return; // not a length: nothing changes
    apply(edit, [&](TKXCustomObj *obj) {
        if (width)
            obj->SetWidth(value);
        else
            obj->SetHeight(value);
    });
}

void TKXObjectPropsFrame::selectFileClicked()
{
    if (m_updating)
        return;
    const QString file = KXDialogs::DialogService().OpenFileName(this, LangText(txtSelectFile), QString(),
                                                                 KXPicture::OpenDialogFilter());
    // An empty result changes nothing.
    if (file.isEmpty())
        return;
    // The label shows the file's bare name, with the full path as its tooltip, and only image
    // objects take the file.
    LFileName->setText(QFileInfo(file).fileName());
    LFileName->setToolTip(file);
    apply(BtnSelectFile, [&](TKXCustomObj *obj) {
        if (auto *image = dynamic_cast<TKXImageObj *>(obj)) {
            image->SetFileName(file);
            image->UpdateData();
        }
    });
}

void TKXObjectPropsFrame::showScopeCaptions()
{
    // Each switch names the state it is in.
    const bool frontPage = m_context.Report && m_context.Report->PageNo() == 1;
    // On page 1 the unchecked pages switch reads as front page only.
    SwitchAllProjects->setText(LangText(SwitchAllProjects->isChecked() ? txtAllProjects : txtThisProjectOnly));
    SwitchAllPages->setText(LangText(SwitchAllPages->isChecked() ? txtAllPages
                                     : frontPage                 ? txtFrontPageOnly
                                                                 : txtThisPageOnly));
}

void TKXObjectPropsFrame::scopeSwitchClicked()
{
    // Runs only on the user's clicks. The captions and the colour line follow the new switch
    // states at once.
    showScopeCaptions();
    const uint32_t scope = ScopeOfSwitches(SwitchAllProjects->isChecked(), SwitchAllPages->isChecked());
    QPalette palette = ScopeLine->palette();
    palette.setColor(QPalette::Window, ColorToQColor(ScopeColor(scope)));
    ScopeLine->setPalette(palette);
    // OnScopeChanged gets the bits of both switches; for example, both checked gives 2.
    if (!m_updating && OnScopeChanged)
        OnScopeChanged(this, scope);
}

// --- type-specific blocks ------------------------------------------------------------------------------

void TKXObjectPropsFrame::updateCustomPanel()
{
    // Hidden first, so the panel stays hidden when the class has no block.
    PnlCustom->hide();
    const TKXObjTypeEditing *row = KXObjectEditing::PropsBlockRow(m_currentObjClass);
    TKXObjectPropsBlock *block = row ? propsBlock(*row) : nullptr;
    showBlock(block);
    if (!block)
        return;
    // A kept block made in an earlier language is translated before Fill.
    if (block->Language() != ZelLang::CurrentLanguage())
        block->Translate();
    block->Fill();
    // The block is placed by geometry, not by a layout, so the panel takes the block's height
    // itself.
    PnlCustom->setFixedHeight(block->height());
    PnlCustom->show();
}

TKXObjectPropsBlock *TKXObjectPropsFrame::propsBlock(const TKXObjTypeEditing &row)
{
    // A reference into m_blocks, so a block made here is stored under the row's address. The rows
    // are a static table, so the key stays valid and each row gets one block for the frame's life.
    TKXObjectPropsBlock *&block = m_blocks[&row];
    if (!block) // laid out for the panel's width of the moment
        block = row.CreatePropsBlock(*this, PnlCustom->width(), PnlCustom);
    return block;
}

void TKXObjectPropsFrame::showBlock(TKXObjectPropsBlock *block)
{
    // Showing the block already shown does nothing. The previous block loses its parent but stays
    // in m_blocks for reuse and for the destructor.
    if (block == m_shownBlock)
        return;
    // The block goes out of the frame, with it the names of its controls.
    if (m_shownBlock)
        m_shownBlock->setParent(nullptr);
    m_shownBlock = block;
    if (!block)
        return;
    // Reparents only when needed. show() below is needed either way, because setParent leaves a
    // widget hidden.
    if (block->parentWidget() != PnlCustom)
        block->setParent(PnlCustom);
    // Placed at the panel's top-left, as wide as the panel, at its own height.
    block->setGeometry(0, 0, PnlCustom->width(), block->height());
    block->show();
}

bool TKXObjectPropsFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The block shown covers the whole panel.
    if (watched == PnlCustom && event->type() == QEvent::Resize && m_shownBlock)
        m_shownBlock->resize(PnlCustom->width(), m_shownBlock->height());
    // The base call lets the event go on to the panel; it is never consumed here.
    return QWidget::eventFilter(watched, event);
}

void TKXObjectPropsFrame::fitWidth()
{
    // The frame is as wide as its controls need, so the panel around it never cuts them,
    // and keeps that width whatever is selected: the page beside it must not move when
    // the selection changes. It is measured once per language with every panel shown
    // and room for the widest block.
    if (m_fittedLanguage == ZelLang::CurrentLanguage())
        return;
    // Recorded before the work, so only a change of language measures again.
    m_fittedLanguage = ZelLang::CurrentLanguage();
    int widestBlock = 0;
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        if (!row.CreatePropsBlock)
            continue;
        // Every kind's block is made now, even for kinds never selected, so its needed width is
        // known.
        TKXObjectPropsBlock *block = propsBlock(row);
        if (block != m_shownBlock && block->parentWidget())
            block->setParent(nullptr); // only the block shown sits in the frame
        if (block->Language() != ZelLang::CurrentLanguage())
            block->Translate();
        widestBlock = std::max(widestBlock, block->NeededWidth());
    }
    PnlCustom->setMinimumWidth(widestBlock);
    // isHidden is recorded rather than isVisible: the frame itself may be hidden, which would make
    // every panel read as invisible.
    std::vector<std::pair<QWidget *, bool>> shown;
    for (int i = 0; i < m_panels->count(); ++i)
        if (QWidget *panel = m_panels->itemAt(i)->widget()) {
            shown.emplace_back(panel, !panel->isHidden());
            panel->setVisible(true);
        }
    // The scroll widget's minimum width plus a vertical scroll bar and both frame edges, so the
    // bar never covers a control.
    const int needed = KXDialogParts::MeasuredMinimumSize(ScrollBox->widget()).width()
                       + ScrollBox->verticalScrollBar()->sizeHint().width() + 2 * ScrollBox->frameWidth();
    // Each panel gets back the state it had before measuring.
    for (const auto &[panel, visible] : shown)
        panel->setVisible(visible);
    ScrollBox->setMinimumWidth(needed);
}
