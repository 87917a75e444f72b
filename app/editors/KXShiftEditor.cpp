/*
 * Edits the shift schemas of a TKXShiftConfig. Each schema is a section of the config, shown as a
 * button on the left, and its shifts are rows of a four-column grid (id, name, begin, end) on the
 * right. LoadSchema parses a section's key=begin;end;name values into the grid. SaveSchema checks
 * the grid, rewrites the section's keys in displayed row order and writes the file. Switching or
 * adding a schema and pressing OK all save the shown schema first and stop if that save fails,
 * while deleting a shift saves right afterwards. m_currentSection names the schema in the grid;
 * when it is empty there is no schema, and the grid and its buttons are disabled.
 */
#include "app/editors/KXShiftEditor.h"

#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "core/platform/KXLibConvert.h"
#include "core/shifts/KXShift.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using ZelLang::LangText;

namespace {

constexpr int SectionsWidth = 160;
constexpr int SectionButtonHeight = 28;
// Added to a zero-based row index to give the row number used in messages, so the first grid row
// is reported as row 1.
constexpr int TitleRows = 1; // the grid's title row, as shown to the user

// Used to refuse ids, names and schema names that contain either CR or LF.
bool HasLineBreak(const QString &text) { return text.contains(u'\r') || text.contains(u'\n'); }

// A text counts as a time when TKXShiftConfig::ReadShiftTime accepts it without EConvertError; the
// time it returns is thrown away.
bool ReadsAsTime(const QString &text)
{
    try {
        TKXShiftConfig::ReadShiftTime(text);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

// Makes the square 28-pixel add and delete buttons used under both lists.
QToolButton *MakeToolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setAutoRaise(false);
    button->setFixedSize(28, 28);
    return button;
}

// The parts the grid makes for itself get names too, so every widget of the
// dialog can be found by its name.
void NameGridParts(QTableWidget *grid)
{
    grid->horizontalHeader()->setObjectName(QStringLiteral("GridTitles"));
    grid->verticalHeader()->setObjectName(QStringLiteral("GridRowHeads"));
    // The grid and both of its headers are scroll areas, and each one's scroll bars are named
    // after it; for example, the grid's become GridHorzScrollBar and GridVertScrollBar.
    for (QAbstractScrollArea *area :
         {static_cast<QAbstractScrollArea *>(grid), static_cast<QAbstractScrollArea *>(grid->horizontalHeader()),
          static_cast<QAbstractScrollArea *>(grid->verticalHeader())}) {
        area->horizontalScrollBar()->setObjectName(area->objectName() + QStringLiteral("HorzScrollBar"));
        area->verticalScrollBar()->setObjectName(area->objectName() + QStringLiteral("VertScrollBar"));
    }
    // Any unnamed direct child that is a button, such as the corner button where the two headers
    // meet, is named GridCorner.
    for (QWidget *part : grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (part->objectName().isEmpty() && part->inherits("QAbstractButton"))
            part->setObjectName(QStringLiteral("GridCorner"));
}

} // namespace

TKXShiftEditorDlg::TKXShiftEditorDlg(TKXShiftConfig &Config, const QString &CurrentSection, QWidget *parent)
    : QDialog(parent), m_config(Config), m_currentSection(CurrentSection)
{
    setObjectName(QStringLiteral("KXShiftEditorDlg"));
    resize(600, 360);

    m_sectionsGroup = new TzelButtonGroup(this);
    m_sectionsGroup->setObjectName(QStringLiteral("SectionsGroup"));
    m_sectionsGroup->SetButtonOptions(TzelGrpButtonOptions(gboFullSize) | gboGroupStyle | gboShowCaptions);
    m_sectionsGroup->SetButtonHeight(SectionButtonHeight);
    m_sectionsGroup->SetBorderStyle(TzelButtonGroup::bsSingle);
    m_sectionsGroup->SetColor(palette().color(QPalette::Button));
    m_sectionsGroup->setFixedWidth(SectionsWidth);
    // A click first saves the shown schema; see SectionsGroupButtonClicked.
    m_sectionsGroup->OnButtonClicked = [this](TzelButtonGroup *, int index) { SectionsGroupButtonClicked(index); };
    // This runs after the group has changed its selection. When a click's save has failed, it
    // moves the selection back to the button of the schema still shown in the grid. The flag is
    // cleared first, so if the SetItemIndex below raises OnChange again, the second call does
    // nothing.
    m_sectionsGroup->OnChange = [this](TzelButtonGroup *group) {
        if (!m_revertSelection)
            return;
        m_revertSelection = false;
        group->SetItemIndex(group->IndexOfButton(m_currentSection));
    };
    m_addSectionBtn = MakeToolButton(this, "AddSectionBtn", QStringLiteral("+"));
    m_deleteSectionBtn = MakeToolButton(this, "DeleteSectionBtn", QString(QChar(0x2212)));

    // The grid starts with one row, and FillSchemas replaces it through LoadSchema or ClearShifts.
    m_grid = new QTableWidget(1, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any edit trigger opens an editor, so typing into a cell edits it at once.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // Rows are moved by dragging their header; they are stored in the order shown.
    m_grid->verticalHeader()->setSectionsMovable(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    NameGridParts(m_grid);
    m_addShiftBtn = MakeToolButton(this, "AddShiftBtn", QStringLiteral("+"));
    m_deleteShiftBtn = MakeToolButton(this, "DeleteShiftBtn", QString(QChar(0x2212)));

    QWidget *panel = KXDialogParts::CreateButtonPanel(this);
    panel->setFixedHeight(45);
    m_okBtn = new QPushButton(panel);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_okBtn->setMinimumSize(80, 30);

    auto *sectionButtons = new QHBoxLayout;
    sectionButtons->addWidget(m_addSectionBtn);
    sectionButtons->addWidget(m_deleteSectionBtn);
    sectionButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(m_sectionsGroup, 1);
    left->addLayout(sectionButtons);
    auto *shiftButtons = new QHBoxLayout;
    shiftButtons->addWidget(m_addShiftBtn);
    shiftButtons->addWidget(m_deleteShiftBtn);
    shiftButtons->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(m_grid, 1);
    right->addLayout(shiftButtons);
    auto *content = new QHBoxLayout;
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(10);
    content->addLayout(left);
    content->addLayout(right, 1);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(10, 0, 10, 0);
    panelLayout->addStretch();
    panelLayout->addWidget(m_okBtn);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content, 1);
    outer->addWidget(panel);

    connect(m_addSectionBtn, &QToolButton::clicked, this, &TKXShiftEditorDlg::AddSectionBtnClick);
    connect(m_deleteSectionBtn, &QToolButton::clicked, this, &TKXShiftEditorDlg::DeleteSectionBtnClick);
    connect(m_addShiftBtn, &QToolButton::clicked, this, &TKXShiftEditorDlg::AddShiftBtnClick);
    connect(m_deleteShiftBtn, &QToolButton::clicked, this, &TKXShiftEditorDlg::DeleteShiftBtnClick);
    connect(m_okBtn, &QPushButton::clicked, this, &TKXShiftEditorDlg::OKBtnClick);

    setTabOrder(m_sectionsGroup, m_addSectionBtn);
    setTabOrder(m_addSectionBtn, m_deleteSectionBtn);
    setTabOrder(m_deleteSectionBtn, m_grid);
    setTabOrder(m_grid, m_addShiftBtn);
    setTabOrder(m_addShiftBtn, m_deleteShiftBtn);
    setTabOrder(m_deleteShiftBtn, m_okBtn);

    // FillSchemas must run after the grid and buttons exist, because LoadSchema fills the grid and
    // sets which buttons are enabled.
    FillSchemas();
    TranslateForm();
}

void TKXShiftEditorDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Widths are set only on the first show, so later shows keep any widths the user has dragged.
    if (!m_columnsSet) {
        // The widths depend on the grid's final width.
        layout()->activate();
        // activate lays the dialog out now, so the viewport width read by SetColumnWidths is the
        // laid-out width.
        SetColumnWidths();
        m_columnsSet = true;
    }
}

void TKXShiftEditorDlg::SetColumnWidths()
{
    const int clientWidth = m_grid->viewport()->width();
    m_grid->setColumnWidth(colID, DefaultColWidth / 2);
    // The name column gets what is left after ID (half a default width), Begin and End (one each)
    // and 3 more pixels, but never less than one default width. For example, with a
    // DefaultColWidth of 80 and a 500-pixel viewport it gets 500 - 200 - 3 = 297.
    m_grid->setColumnWidth(colName, std::max(DefaultColWidth, clientWidth - DefaultColWidth * 5 / 2 - 3));
    m_grid->setColumnWidth(colBegin, DefaultColWidth);
    m_grid->setColumnWidth(colEnd, DefaultColWidth);
}

void TKXShiftEditorDlg::TranslateForm()
{
    setWindowTitle(LangText(ZelLang::txtWorkShifts));
    m_okBtn->setText(LangText(ZelLang::txtOK));
    m_addSectionBtn->setToolTip(LangText(ZelLang::txtNew));
    m_addShiftBtn->setToolTip(LangText(ZelLang::txtNew));
    m_deleteSectionBtn->setToolTip(LangText(ZelLang::txtDelete));
    m_deleteShiftBtn->setToolTip(LangText(ZelLang::txtDelete));
    m_grid->setHorizontalHeaderLabels(
        {LangText(ZelLang::txtID), LangText(ZelLang::txtName), LangText(ZelLang::txtBegin), LangText(ZelLang::txtEnd)});
}

void TKXShiftEditorDlg::FillSchemas()
{
    TzelGrpButtonItems &items = m_sectionsGroup->Items();
    items.BeginUpdate();
    items.Clear();
    // The buttons are rebuilt from the config's sections, in the order ReadSections returns them.
    for (const QString &section : m_config.ReadSections())
        items.Add()->SetCaption(section);
    items.EndUpdate();
    // Keeps the requested schema if a button has that name, and falls back to the first button
    // otherwise. With no sections the index stays -1 and m_currentSection becomes empty.
    int selected = m_sectionsGroup->IndexOfButton(m_currentSection);
    if (selected < 0 && items.Count() > 0)
        selected = 0;
    m_sectionsGroup->SetItemIndex(selected);
    m_currentSection = selected >= 0 ? items[selected]->Caption() : QString();
    LoadSchema(m_currentSection);
}

void TKXShiftEditorDlg::UpdateControls()
{
    const bool hasSchema = !m_currentSection.isEmpty();
    m_grid->setEnabled(hasSchema);
    m_addShiftBtn->setEnabled(hasSchema);
    m_deleteShiftBtn->setEnabled(hasSchema);
    m_deleteSectionBtn->setEnabled(hasSchema);
}

// ----- the grid ----------------------------------------------------------------------------

void TKXShiftEditorDlg::CommitGridEdit()
{
    // A cell still being edited (the user clicked a button that takes no focus)
    // hands its text to the grid when the current cell changes.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    m_grid->setCurrentIndex(QModelIndex());
    m_grid->setCurrentIndex(current);
}

QList<TKXShiftRow> TKXShiftEditorDlg::GridRows() const
{
    const auto cell = [this](int row, int column) {
        const QTableWidgetItem *item = m_grid->item(row, column);
        return item ? item->text() : QString();
    };
    QList<TKXShiftRow> rows;
    const QHeaderView *heads = m_grid->verticalHeader();
    // Rows are walked in visual order, and the header maps each one to its logical row, so rows
    // the user has dragged come out in the order shown.
    for (int visual = 0; visual < m_grid->rowCount(); ++visual) {
        const int row = heads->logicalIndex(visual);
        rows.append({cell(row, colID), cell(row, colName), cell(row, colBegin), cell(row, colEnd)});
    }
    return rows;
}

void TKXShiftEditorDlg::SetGridRows(const QList<TKXShiftRow> &rows)
{
    m_grid->clearContents();
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    // Rows moved earlier: back to the order of the rows given.
    QHeaderView *heads = m_grid->verticalHeader();
    // Going upward from row 0, each logical row is moved from where it shows into its own slot.
    // The slots before it are already right, so one pass makes every visual index equal its
    // logical index.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (heads->visualIndex(row) != row)
            heads->moveSection(heads->visualIndex(row), row);
    for (int row = 0; row < int(rows.size()); ++row) {
        const TKXShiftRow &r = rows.at(row);
        m_grid->setItem(row, colID, new QTableWidgetItem(r.ID));
        m_grid->setItem(row, colName, new QTableWidgetItem(r.Name));
        m_grid->setItem(row, colBegin, new QTableWidgetItem(r.Begin));
        m_grid->setItem(row, colEnd, new QTableWidgetItem(r.End));
    }
}

void TKXShiftEditorDlg::ClearShifts()
{
    // The grid always keeps one blank row to type into.
    SetGridRows({TKXShiftRow{}});
    m_grid->setCurrentCell(0, colID);
    UpdateControls();
}

void TKXShiftEditorDlg::LoadSchema(const QString &Section)
{
    if (Section.isEmpty()) {
        ClearShifts();
        return;
    }
    QList<TKXShiftRow> rows;
    for (QString line : m_config.ReadSectionValues(Section)) {
        // key=begin;end;name, read as four fields.
        const qsizetype equals = line.indexOf(u'=');
        // With the first '=' turned into ';', the key is field 0. Field 3 goes to Name and fields
        // 1 and 2 go to Begin and End, which matches the begin;end;name order that SaveSchema
        // writes.
        if (equals >= 0)
            line[equals] = u';';
        rows.append({KXLib::SubString(line, 0, u';'), KXLib::SubString(line, 3, u';'), KXLib::SubString(line, 1, u';'),
                     KXLib::SubString(line, 2, u';')});
    }
    // A section with no values still shows one blank row.
    if (rows.isEmpty())
        rows.append(TKXShiftRow{});
    SetGridRows(rows);
    m_grid->setCurrentCell(0, colID);
    UpdateControls();
}

QString TKXShiftEditorDlg::CheckShiftRows(const QList<TKXShiftRow> &rows)
{
    QSet<QString> ids;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TKXShiftRow &row = rows.at(i);
        const QString number = QString::number(i + TitleRows);
        // A row left blank is not a shift; one with anything in it needs an id.
        if (row.IsEmpty())
            continue;
        const QString id = row.ID.trimmed();
        if (id.isEmpty())
            return ZelLang::LangText(ZelLang::txtShiftRowNoID, {number});
        // An '=' or ';' in a key would shift the fields when LoadSchema reads the line back.
        if (id.contains(u'=') || id.contains(u';') || id.contains(u'[') || id.contains(u']') || HasLineBreak(id))
            return ZelLang::LangText(ZelLang::txtShiftRowInvalidID, {number, id});
        // Keys of the file are one whatever their letter case.
        if (ids.contains(id.toLower()))
            return ZelLang::LangText(ZelLang::txtShiftRowDuplicateID, {number, id});
        ids.insert(id.toLower());
        // Begin and End are checked after trimming, which is the form SaveSchema writes.
        for (const QString &time : {row.Begin.trimmed(), row.End.trimmed()})
            if (!ReadsAsTime(time))
                return ZelLang::LangText(ZelLang::txtShiftRowInvalidTime, {number, time});
        // The name is written untrimmed as the last field, and a ';' in it would cut the name
        // short when read back.
        if (row.Name.contains(u';') || HasLineBreak(row.Name))
            return ZelLang::LangText(ZelLang::txtShiftRowInvalidName, {number});
    }
    return {};
}

QString TKXShiftEditorDlg::CheckSchemaName(const QString &name)
{
    // Only an empty name, a bracket or a line break is refused; all other characters pass.
    if (name.isEmpty() || name.contains(u'[') || name.contains(u']') || HasLineBreak(name))
        return ZelLang::LangText(ZelLang::txtInvalidConfigurationName, {name});
    return {};
}

bool TKXShiftEditorDlg::SaveSchema(const QString &Section)
{
    // The open editor's text must reach the grid before GridRows reads it.
    CommitGridEdit();
    const QList<TKXShiftRow> rows = GridRows();
    if (!Section.isEmpty()) {
        const QString problem = CheckShiftRows(rows);
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return false;
        }
    }
    // Rows whose ID is blank after trimming are skipped, both here and when writing.
    // CheckShiftRows has already refused any row that has content but no ID.
    const bool hasShifts =
        std::any_of(rows.begin(), rows.end(), [](const TKXShiftRow &row) { return !row.ID.trimmed().isEmpty(); });
    if (Section.isEmpty() || !hasShifts) {
        // A schema without shifts is not stored.
        m_config.EraseSection(Section);
    } else {
        // The keys are rewritten in grid order inside the section, which keeps its
        // place among the schemas (and so the order of their buttons).
        for (const QString &key : m_config.ReadSection(Section))
            m_config.DeleteKey(Section, key);
        for (const TKXShiftRow &row : rows)
            if (!row.ID.trimmed().isEmpty())
                m_config.WriteString(Section, row.ID.trimmed(),
                                     row.Begin.trimmed() + u';' + row.End.trimmed() + u';' + row.Name);
    }
    // The file is written even when nothing has changed, and a write error fails the save in the
    // same way as a check error.
    return UpdateFile();
}

bool TKXShiftEditorDlg::UpdateFile()
{
    try {
        m_config.UpdateFile();
        return true;
    } catch (const EKXError &e) {
        ShowMessage(e.Message());
        return false;
    }
}

void TKXShiftEditorDlg::ShowMessage(const QString &Msg)
{
    KXDialogs::DialogService().MessageBox(this, Msg, {KXMsg::mbOK});
}

// ----- commands ----------------------------------------------------------------------------

void TKXShiftEditorDlg::SectionsGroupButtonClicked(int Index)
{
    // Switching is refused while the shown schema fails its checks or cannot be written, so its
    // edits stay in the grid.
    if (!SaveSchema(m_currentSection)) {
        // The group selects the clicked button after this handler: undo that.
        m_revertSelection = true;
        return;
    }
    // The clicked button's caption becomes the shown schema.
    m_currentSection = m_sectionsGroup->Items()[Index]->Caption();
    LoadSchema(m_currentSection);
}

void TKXShiftEditorDlg::AddSectionBtnClick()
{
    QString name;
    // If the input is cancelled, nothing changes.
    if (!KXDialogs::DialogService().InputText(this, LangText(ZelLang::txtNew), LangText(ZelLang::txtConfiguration),
                                              name))
        return;
    name = name.trimmed();
    const QString problem = CheckSchemaName(name);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    // A schema is a section of the file (letter case aside) once it has a shift, and
    // a button before that: either way the name is taken.
    if (m_config.SectionExists(name) || HasSchemaButton(name))
        return;
    if (!SaveSchema(m_currentSection))
        return;
    // Stored once it has a shift with an id.
    m_sectionsGroup->Items().Add()->SetCaption(name);
    // The new button is the last one in the group.
    const int index = m_sectionsGroup->Items().Count() - 1;
    m_sectionsGroup->SetItemIndex(index);
    m_sectionsGroup->ScrollIntoView(index);
    m_currentSection = name;
    ClearShifts();
}

bool TKXShiftEditorDlg::HasSchemaButton(const QString &name) const
{
    // Names are compared without letter case, in the same way as the taken-name check in
    // AddSectionBtnClick.
    for (int i = 0; i < m_sectionsGroup->Items().Count(); ++i)
        if (m_sectionsGroup->Items()[i]->Caption().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TKXShiftEditorDlg::DeleteSectionBtnClick() { DeleteSchema(m_currentSection); }

void TKXShiftEditorDlg::DeleteSchema(const QString &Section)
{
    if (Section.isEmpty())
        return;
    // The section leaves the file at once. A write error is shown by UpdateFile, but the button is
    // still removed.
    m_config.EraseSection(Section);
    UpdateFile();
    TzelGrpButtonItems &items = m_sectionsGroup->Items();
    const int index = m_sectionsGroup->IndexOfButton(Section);
    items.Delete(index);
    // Selects the button that moved into the deleted one's place, or the new last button when the
    // last one was deleted. For example, deleting index 2 of 3 buttons selects index 1. With no
    // buttons left, next is -1 and the grid is cleared.
    const int next = index >= 0 && index < items.Count() ? index : items.Count() - 1;
    m_sectionsGroup->SetItemIndex(next);
    m_currentSection = next >= 0 ? items[next]->Caption() : QString();
    LoadSchema(m_currentSection);
}

void TKXShiftEditorDlg::AddShiftBtnClick()
{
    CommitGridEdit();
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    // Every cell gets an item, so the new row has text for GridRows to read even before anything
    // is typed.
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setItem(row, column, new QTableWidgetItem(QString()));
    m_grid->setCurrentCell(row, colID);
    m_grid->setFocus();
}

void TKXShiftEditorDlg::DeleteShiftBtnClick()
{
    const int current = m_grid->currentRow();
    // DeleteShift takes a visual position, the order that GridRows uses, while currentRow is
    // logical, which is why it is mapped here. With no current row it passes -1, which DeleteShift
    // ignores.
    DeleteShift(current < 0 ? -1 : m_grid->verticalHeader()->visualIndex(current));
}

void TKXShiftEditorDlg::DeleteShift(int Row)
{
    CommitGridEdit();
    QList<TKXShiftRow> rows = GridRows();
    if (Row < 0 || Row >= rows.size())
        return;
    rows.removeAt(Row);
    // The grid keeps one row to type into.
    if (rows.isEmpty())
        rows.append(TKXShiftRow{});
    SetGridRows(rows);
    // The cursor stays at the same position or moves up to the new last row; for example, deleting
    // position 2 of three rows selects position 1.
    m_grid->setCurrentCell(std::min(Row, int(rows.size()) - 1), colID);
    // The deletion is saved at once. If the save fails, its message is shown but the row stays
    // deleted in the grid.
    SaveSchema(m_currentSection);
}

void TKXShiftEditorDlg::OKBtnClick()
{
    // The dialog stays open when the save fails.
    if (SaveSchema(m_currentSection))
        accept();
}

bool EditShiftConfig(TKXShiftConfig &Config, QString &CurrentSection)
{
    TKXShiftEditorDlg dialog(Config, CurrentSection, QApplication::activeWindow());
    if (KXDialogs::DialogService().Exec(dialog) != QDialog::Accepted)
        return false;
    // The schema shown when OK is pressed is handed back. On Cancel, CurrentSection is left
    // unchanged, but anything already saved to the file while the dialog was open stays saved.
    CurrentSection = dialog.CurrentSection();
    return true;
}
