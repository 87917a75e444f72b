/*
 * A modal editor for a project document (m_doc): a column of page buttons at the left switches a
 * stack of two pages, one for the SEQ folder, its ticked files, the format, pick-list and KXM
 * choices and the project name, and one for the characteristics tree, their table (a model over
 * m_doc), the image panel and its tool buttons. Control changes write into m_doc at once;
 * SyncFromDoc and BuildTree carry the document back into the controls after each load, with
 * m_loading set while a load runs so that handlers ignore the resulting signals. Loads run inside
 * WithProgress, which lends the document progress-dialog callbacks for that call only. The
 * constructor reads the window bounds from User.ini and the destructor writes them back.
 * RunProjectEditor builds the form, calls Open, then runs it modally.
 */
#include "app/editors/KXProjectEditor.h"

#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "core/common/KXLibFiles.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using KXDialogs::DialogService;
using namespace ZelLang;

namespace {
// The User.ini section that holds the editor's bounds under the keys Height, Left, Top and Width;
// ReadUserIni and WriteUserIni both use it.
const QString kUserIniSection = QStringLiteral("ProjectEditor");
// The size the editor opens at without stored bounds, and the least it is given.
constexpr QSize DefaultSize(1100, 720);
constexpr QSize LeastSize(760, 520);
// Fixed width of the page-button column at the left of the body row.
constexpr int PageListWidth = 150;

// A named tool button with a text; on the characteristics page an icon replaces the text, while
// the folder button keeps its "..." visible.
QToolButton *ToolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    return b;
}

// The command pictures of the characteristics page, light lines on the dark panels,
// drawn on a grid of 24 units at whatever size is asked.
enum class TEditorIcon { Add, DeleteNode, Up, Down, Remove, Reload, Undo, Picture, PointPosition };

// Draws on a 48 px pixmap scaled by 2, so a 24-unit coordinate such as (12,12) lands at (24,24)
// and the pen of 2 units is 4 px wide; QIcon scales the pixmap down to the 22 px buttons.
QIcon EditorIcon(TEditorIcon kind)
{
    constexpr int Size = 48;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Size / 24.0, Size / 24.0);
    p.setPen(QPen(QColor(0xE6, 0xEA, 0xEE), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // lines(rows) draws `rows` short strokes from x 3 to 12 at y 6, 12, 18 and so on; lines(3)
    // gives the list shape used by Add and DeleteNode.
    const auto lines = [&p](int rows) {
        for (int i = 0; i < rows; ++i)
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(12, 6 + 6 * i));
    };
    switch (kind) {
    case TEditorIcon::Add: // a list and a plus
        lines(3);
        p.drawLine(QPointF(18, 12), QPointF(18, 22));
        p.drawLine(QPointF(13, 17), QPointF(23, 17));
        break;
    case TEditorIcon::DeleteNode: // a list and a cross
        lines(3);
        p.drawLine(QPointF(14, 13), QPointF(22, 21));
        p.drawLine(QPointF(22, 13), QPointF(14, 21));
        break;
    case TEditorIcon::Up:
        p.drawLine(QPointF(12, 20), QPointF(12, 4));
        p.drawPolyline(QPolygonF{QPointF(5, 11), QPointF(12, 4), QPointF(19, 11)});
        break;
    case TEditorIcon::Down:
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawPolyline(QPolygonF{QPointF(5, 13), QPointF(12, 20), QPointF(19, 13)});
        break;
    case TEditorIcon::Remove: // a row and a minus
        p.drawRect(QRectF(3, 5, 18, 6));
        p.drawLine(QPointF(8, 17), QPointF(16, 17));
        break;
    case TEditorIcon::Reload: // a file and a turning arrow
        p.drawPolyline(
            QPolygonF{QPointF(10, 21), QPointF(3, 21), QPointF(3, 3), QPointF(11, 3), QPointF(15, 7), QPointF(15, 9)});
        // Arc angles are in sixteenths of a degree: the arc starts at 60° and sweeps 270°
        // counter-clockwise, leaving a gap where the arrow head is drawn.
        p.drawArc(QRectF(12, 11, 10, 10), 60 * 16, 270 * 16);
        p.drawPolyline(QPolygonF{QPointF(19, 9.5), QPointF(19.6, 12.4), QPointF(22.4, 11.6)});
        break;
    case TEditorIcon::Undo:
        // A negative span sweeps clockwise: 230° from the top of the ellipse, ending where the
        // arrow head points back.
        p.drawArc(QRectF(6, 6, 14, 12), 90 * 16, -230 * 16);
        p.drawPolyline(QPolygonF{QPointF(9, 2.5), QPointF(13, 6), QPointF(9, 9.5)});
        break;
    case TEditorIcon::Picture: // a frame with a hill and a sun
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
        p.drawPolyline(QPolygonF{QPointF(4, 18), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(20, 17)});
        p.drawEllipse(QRectF(14.5, 6.5, 3.5, 3.5));
        break;
    case TEditorIcon::PointPosition: // cross hairs
        p.drawEllipse(QRectF(5, 5, 14, 14));
        p.drawLine(QPointF(12, 1.5), QPointF(12, 8));
        p.drawLine(QPointF(12, 16), QPointF(12, 22.5));
        p.drawLine(QPointF(1.5, 12), QPointF(8, 12));
        p.drawLine(QPointF(16, 12), QPointF(22.5, 12));
        break;
    }
    p.end();
    return QIcon(pixmap);
}
} // namespace

// The separator is copied into the document before any control exists; the least size is set
// before ReadUserIni so that the stored geometry cannot shrink the form below it.
TKXProjectEditorForm::TKXProjectEditorForm(const TKXSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("KXProjectEditorForm"));
    m_doc.Separator = m_settings.SeqFieldSeparator;
    CreateControls();
    setMinimumSize(LeastSize);
    ReadUserIni();
}

TKXProjectEditorForm::~TKXProjectEditorForm()
{
    // A destructor must not throw; only EKXError is caught here, so any other exception from
    // writing the file would still escape.
    try {
        WriteUserIni();
    } catch (const EKXError &) {
        // the window bounds are a convenience; a read-only User.ini must not stop closing
    }
}

void TKXProjectEditorForm::CreateControls()
{
    auto *main = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    // The pages are chosen in a column at the left, as in the settings.
    m_btnGroup = new TzelButtonGroup(this);
    m_btnGroup->setObjectName(QStringLiteral("BtnGroup"));
    m_btnGroup->SetButtonOptions(TzelGrpButtonOptions(gboFullSize) | gboGroupStyle | gboShowCaptions);
    m_btnGroup->SetButtonHeight(35);
    m_btnGroup->setFixedWidth(PageListWidth);
    // Two items, one for each page added to m_pages below and in the same order; TranslateForm
    // gives them their captions by index 0 and 1.
    m_btnGroup->Items().Add();
    m_btnGroup->Items().Add();
    // A click shows the page at the button's index.
    m_btnGroup->OnButtonClicked = [this](TzelButtonGroup *, int index) { m_pages->setCurrentIndex(index); };
    m_btnGroup->OnChange = [this](TzelButtonGroup *group) {
        // The group index can be outside the pages (for example -1 with nothing chosen), so only a
        // valid index changes the page.
        if (group->ItemIndex() >= 0 && group->ItemIndex() < m_pages->count())
            m_pages->setCurrentIndex(group->ItemIndex());
    };
    body->addWidget(m_btnGroup);
    m_pages = new QStackedWidget(this);
    body->addWidget(m_pages, 1);
    main->addLayout(body, 1);

    // --- project page
    auto *project = new QWidget(m_pages);
    auto *form = new QFormLayout(project);
    // Each label goes into m_labels under its object name; TranslateForm looks its caption up by
    // that name, so the names here must match the keys of its hash.
    const auto label = [&](const char *name) {
        auto *l = new QLabel(project);
        l->setObjectName(QLatin1String(name));
        m_labels << l;
        return l;
    };
    auto *dirRow = new QHBoxLayout;
    m_editSeqDir = new QLineEdit(project);
    m_editSeqDir->setObjectName(QStringLiteral("EditSEQDir"));
    // The folder can be changed only through the "..." button, never by typing.
    m_editSeqDir->setReadOnly(true);
    m_btnSeqDir = ToolButton(project, QStringLiteral("BtnSEQDir"), QStringLiteral("..."));
    dirRow->addWidget(m_editSeqDir, 1);
    dirRow->addWidget(m_btnSeqDir);
    form->addRow(label("LSEQDir"), dirRow);
    m_filesList = new QListWidget(project);
    m_filesList->setObjectName(QStringLiteral("FilesList"));
    form->addRow(label("LSeqFiles"), m_filesList);
    m_comboFormat = new QComboBox(project);
    m_comboFormat->setObjectName(QStringLiteral("ComboFormat"));
    form->addRow(label("LFormat"), m_comboFormat);
    m_comboPickList = new QComboBox(project);
    m_comboPickList->setObjectName(QStringLiteral("ComboPickList"));
    form->addRow(label("LPicklist"), m_comboPickList);
    m_editFileFilter = new QLineEdit(project);
    m_editFileFilter->setObjectName(QStringLiteral("EditFileFilter"));
    // Shows the document's file filter, written by SyncFromDoc.
    m_editFileFilter->setReadOnly(true);
    form->addRow(label("LFileFilter"), m_editFileFilter);
    m_comboKXMFile = new QComboBox(project);
    m_comboKXMFile->setObjectName(QStringLiteral("ComboKXMFile"));
    form->addRow(label("LKXMFile"), m_comboKXMFile);
    m_editProject = new QLineEdit(project);
    m_editProject->setObjectName(QStringLiteral("EditProject"));
    form->addRow(label("LProjectName"), m_editProject);
    m_pages->addWidget(project);

    // --- characteristics page
    auto *chars = new QWidget(m_pages);
    auto *charsLayout = new QVBoxLayout(chars);
    auto *tools = new QHBoxLayout;
    m_addCharBtn = ToolButton(chars, QStringLiteral("AddCharBtn"), QStringLiteral("+"));
    m_deleteNodeBtn = ToolButton(chars, QStringLiteral("DeleteTreeNodeCharsBtn"), QStringLiteral("x"));
    m_charUpBtn = ToolButton(chars, QStringLiteral("CharUpBtn"), QStringLiteral("^"));
    m_charDownBtn = ToolButton(chars, QStringLiteral("CharDownBtn"), QStringLiteral("v"));
    m_deleteCharBtn = ToolButton(chars, QStringLiteral("DeleteCharBtn"), QStringLiteral("-"));
    m_updateSpecsBtn = ToolButton(chars, QStringLiteral("UpdateSpecsBtn"), QStringLiteral("R"));
    m_undoBtn = ToolButton(chars, QStringLiteral("UndoBtn"), QStringLiteral("U"));
    m_bmpBtn = ToolButton(chars, QStringLiteral("BmpBtn"), QStringLiteral("B"));
    m_bulletBtn = ToolButton(chars, QStringLiteral("BulletBtn"), QStringLiteral("o"));
    m_bulletBtn->setCheckable(true);
    // Pairs each command button with its picture; the loop below also puts the buttons into the
    // tool row in this order.
    const std::pair<QToolButton *, TEditorIcon> icons[] = {
        {m_addCharBtn, TEditorIcon::Add},         {m_deleteNodeBtn, TEditorIcon::DeleteNode},
        {m_charUpBtn, TEditorIcon::Up},           {m_charDownBtn, TEditorIcon::Down},
        {m_deleteCharBtn, TEditorIcon::Remove},   {m_updateSpecsBtn, TEditorIcon::Reload},
        {m_undoBtn, TEditorIcon::Undo},           {m_bmpBtn, TEditorIcon::Picture},
        {m_bulletBtn, TEditorIcon::PointPosition}};
    for (const auto &[button, icon] : icons) {
        // The picture says what the button does; its hint says it in words.
        button->setIcon(EditorIcon(icon));
        button->setIconSize(QSize(22, 22));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        tools->addWidget(button);
    }
    tools->addStretch(1);
    charsLayout->addLayout(tools);
    auto *split = new QSplitter(Qt::Horizontal, chars);
    m_tree = new TKXCharTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("CharTree"));
    m_tree->setHeaderHidden(true);
    // Nodes are moved by dragging within the tree; a drop is passed on to DropNode through
    // OnDropNode.
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    m_model = new TKXCharsModel(m_doc, this);
    m_grid = new QTableView(right);
    m_grid->setObjectName(QStringLiteral("CharsGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The two context actions of the table keep these fixed captions, since TranslateForm does not
    // touch them.
    auto *clearSeq = new QAction(QStringLiteral("Clear all SEQ Names"), m_grid);
    clearSeq->setObjectName(QStringLiteral("MIClearAllSEQNames"));
    auto *clearGroup = new QAction(QStringLiteral("Clear all Group Names"), m_grid);
    clearGroup->setObjectName(QStringLiteral("MIClearAllGroupNames"));
    m_grid->addAction(clearSeq);
    m_grid->addAction(clearGroup);
    SetupGrid();
    rightLayout->addWidget(m_grid, 2);
    m_ambiguousLink = new QLabel(right);
    m_ambiguousLink->setObjectName(QStringLiteral("PnlAmbiguousChars"));
    m_ambiguousLink->setTextFormat(Qt::RichText);
    // The link text is rich text; any activated link leads to MergeCharsClick. The label stays
    // hidden until other code shows it.
    m_ambiguousLink->setText(QStringLiteral(
        "<span style='color:#E81123'>&#9650;</span> <a href='merge'>Merge ambiguous Characteristics</a>"));
    m_ambiguousLink->hide();
    rightLayout->addWidget(m_ambiguousLink);
    auto *pnlImage = new QWidget(right);
    pnlImage->setObjectName(QStringLiteral("PnlImage"));
    pnlImage->setMinimumHeight(160);
    m_image = new QLabel(pnlImage);
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setAlignment(Qt::AlignCenter);
    m_imageCaption = new QLabel(pnlImage);
    // Plain text, so that a caption containing markup characters is shown as it is typed.
    m_imageCaption->setTextFormat(Qt::PlainText);
    m_point = new QLabel(pnlImage);
    m_point->setObjectName(QStringLiteral("Point"));
    m_point->setFixedSize(10, 10);
    m_point->setStyleSheet(QStringLiteral("background:#00FFFF;border-radius:5px;"));
    m_point->hide();
    // Events of the image and of its panel both pass through this form's event filter first.
    m_image->installEventFilter(this);
    pnlImage->installEventFilter(this);
    rightLayout->addWidget(pnlImage, 1);
    split->addWidget(m_tree);
    split->addWidget(right);
    // The table needs the room; the tree of names little.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    // Starting widths of tree and table, close to the 1:3 stretch set above.
    split->setSizes({260, 780});
    charsLayout->addWidget(split, 1);
    m_pages->addWidget(chars);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_okBtn = new QPushButton(this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    // OK stays disabled until SyncFromDoc finds a non-empty table.
    m_okBtn->setEnabled(false);
    m_cancelBtn = new QPushButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(m_okBtn);
    bottom->addWidget(m_cancelBtn);
    main->addLayout(bottom);

    connect(m_okBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a folder starts a new project there: cancelling (empty result) or picking the same
    // folder changes nothing; otherwise the document, its table and the remembered loaded files
    // are reset, and the list is refilled unticked with signals blocked, so that no load starts.
    connect(m_btnSeqDir, &QToolButton::clicked, this, [this] {
        const QString dir = DialogService().FolderName(this, QStringLiteral("SEQ"), m_doc.Dir);
        if (dir.isEmpty() || dir == m_doc.Dir)
            return;
        m_doc.Dir = dir;
        m_doc.InitNewProject({});
        m_doc.Table.Clear();
        m_loadedFiles.clear();
        QSignalBlocker block(m_filesList);
        m_filesList->clear();
        for (const QString &f : m_doc.FolderFiles(QStringLiteral("*.*seq"))) {
            auto *item = new QListWidgetItem(f, m_filesList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        SyncFromDoc();
        BuildTree();
    });
    // Every tick change reloads all files that are ticked; an EKXError from the load is shown in a
    // message instead of leaving the handler.
    connect(m_filesList, &QListWidget::itemChanged, this, [this] { Guarded([this] { LoadCheckedFiles(); }); });
    // The name goes to the document and to the root node of the tree; SyncFromDoc blocks this
    // signal, so filling the edit does not write back.
    connect(m_editProject, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_doc.ProjectName = text;
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0))
            root->setText(0, text);
    });
    connect(m_comboFormat, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.Format = t; });
    connect(m_comboPickList, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.PickList = t; });
    connect(m_comboKXMFile, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.KXMFile = t; });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { CharTreeChange(); });
    // An in-place edit of a node's text counts as a rename only when m_loading is clear.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node, int) {
        if (!m_loading)
            RenameNode(node, node->text(0));
    });
    m_tree->OnDropNode = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) { DropNode(dragged, target); };
    // Button states follow the current row at all times; the image is refreshed only outside a
    // load.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        UpdateButtons();
        if (!m_loading)
            ShowCharImage();
    });
    m_model->OnEdited = [this] { AfterChange(); };
    connect(m_addCharBtn, &QToolButton::clicked, this, [this] { AddCharBtnClick(); });
    connect(m_deleteNodeBtn, &QToolButton::clicked, this, [this] { DeleteTreeNodeCharsBtnClick(); });
    connect(m_charUpBtn, &QToolButton::clicked, this, [this] { CharUpBtnClick(); });
    connect(m_charDownBtn, &QToolButton::clicked, this, [this] { CharDownBtnClick(); });
    connect(m_deleteCharBtn, &QToolButton::clicked, this, [this] { DeleteCharBtnClick(); });
    connect(m_updateSpecsBtn, &QToolButton::clicked, this, [this] { UpdateSpecsBtnClick(); });
    connect(m_undoBtn, &QToolButton::clicked, this, [this] { UndoBtnClick(); });
    connect(m_bmpBtn, &QToolButton::clicked, this, [this] { BmpBtnClick(); });
    connect(m_bulletBtn, &QToolButton::toggled, this, [this](bool on) { SetBulletMode(on); });
    connect(m_ambiguousLink, &QLabel::linkActivated, this, [this] { MergeCharsClick(); });
    connect(clearSeq, &QAction::triggered, this, [this] { ClearSeqNamesClick(); });
    connect(clearGroup, &QAction::triggered, this, [this] { ClearGroupNamesClick(); });
    // The editor opens on the project page.
    m_pages->setCurrentIndex(0);
}

void TKXProjectEditorForm::TranslateForm()
{
    setWindowTitle(LangText(txtProject));
    m_btnGroup->Items()[0]->SetCaption(LangText(txtProject));
    m_btnGroup->Items()[1]->SetCaption(LangText(txtCharacteristics));
    // Keys are label object names; QHash::value gives an empty caption for a label whose name is
    // missing here.
    const QHash<QString, QString> captions = {
        {QStringLiteral("LSEQDir"), LangText(txtFileLocation)},
        {QStringLiteral("LSeqFiles"), LangText(txtSEQFiles)},
        {QStringLiteral("LFormat"), LangText(txtFormatDefinitionFile)},
        {QStringLiteral("LPicklist"), LangText(txtUserFields)},
        {QStringLiteral("LFileFilter"), LangText(txtMeasFiles)},
        {QStringLiteral("LKXMFile"), LangText(txtFrontPage) + QStringLiteral(", ") + LangText(txtHeader)},
        {QStringLiteral("LProjectName"), LangText(txtProject)}};
    for (QLabel *l : m_labels)
        l->setText(captions.value(l->objectName()));
    m_deleteNodeBtn->setToolTip(LangText(txtDeleteNodeAndCharacteristics));
    m_addCharBtn->setToolTip(LangText(txtAddCharacteristics));
    m_charUpBtn->setToolTip(LangText(txtMoveUp));
    m_charDownBtn->setToolTip(LangText(txtMoveDown));
    m_deleteCharBtn->setToolTip(LangText(txtDelete));
    m_updateSpecsBtn->setToolTip(LangText(txtReloadCharsFromSEQ));
    m_undoBtn->setToolTip(LangText(txtUndo));
    m_bmpBtn->setToolTip(LangText(txtImage) + QStringLiteral("..."));
    m_bulletBtn->setToolTip(LangText(txtEditPointPosition));
    m_okBtn->setText(LangText(txtSaveAndClose));
    m_cancelBtn->setText(LangText(txtCancel));
    SizeGridColumns(); // the titles follow the language
}

void TKXProjectEditorForm::ReadUserIni()
{
    // Without stored bounds the editor opens centred on the main window, large enough
    // for the table; stored bounds are kept on the screen and never smaller than the
    // least size.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // The screen of the owner window, else the primary screen; with neither, the available area
    // stays empty and the default size is used.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Default size capped at 90% of the screen, then raised to the least size: a 1280×800 area
    // gives 1152×720, capped to 1100×720; an 800×600 area gives 720×540, raised to 760×540.
    const QSize size =
        available.isEmpty() ? DefaultSize : DefaultSize.boundedTo(available.size() * 9 / 10).expandedTo(LeastSize);
    const QRect proposal =
        KXDialogParts::CentredOver(size, owner && owner->isVisible() ? owner->frameGeometry() : QRect(), available);
    kx::TMemIniFile ini(KXLib::UserIniFileName());
    // Each key falls back to the proposal on its own; width and height are then raised to the
    // least size and the rectangle is kept on the screen.
    const int h = ini.ReadInteger(kUserIniSection, QStringLiteral("Height"), proposal.height());
    const int l = ini.ReadInteger(kUserIniSection, QStringLiteral("Left"), proposal.x());
    const int t = ini.ReadInteger(kUserIniSection, QStringLiteral("Top"), proposal.y());
    const int w = ini.ReadInteger(kUserIniSection, QStringLiteral("Width"), proposal.width());
    setGeometry(KXDialogParts::ClampToScreen(
        QRect(l, t, std::max(w, LeastSize.width()), std::max(h, LeastSize.height())), available));
}

void TKXProjectEditorForm::WriteUserIni()
{
    kx::TMemIniFile ini(KXLib::UserIniFileName());
    // Stores the present geometry; UpdateFile writes it to disk and may throw, which the
    // destructor catches.
    ini.WriteInteger(kUserIniSection, QStringLiteral("Height"), height());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Left"), x());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Top"), y());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Width"), width());
    ini.UpdateFile();
}

// `path` may be a folder, a .seq file, a .mseq project file or anything else; the document's
// folder is the path itself or the folder that contains it.
void TKXProjectEditorForm::Open(const QString &path)
{
    const QFileInfo info(path);
    m_doc.Mode = TKXProjectDoc::NewProject;
    m_doc.Dir = info.isDir() ? path : info.path();
    m_editSeqDir->setText(m_doc.Dir);
    const QString fileName = info.isDir() ? QString() : info.fileName();
    {
        // Checking by code must not load twice.
        QSignalBlocker block(m_filesList);
        m_filesList->clear();
        for (const QString &f : m_doc.FolderFiles(QStringLiteral("*.*seq"))) {
            auto *item = new QListWidgetItem(f, m_filesList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The file that was opened starts ticked, so that LoadCheckedFiles below picks it up.
            item->setCheckState(f == fileName ? Qt::Checked : Qt::Unchecked);
        }
    }
    const QString ext = info.suffix().toLower();
    // A single .seq file loads through LoadCheckedFiles, which also remembers it as the loaded
    // set.
    if (!info.isDir() && ext == QLatin1String("seq")) {
        LoadCheckedFiles();
    } else if (!info.isDir() && ext == QLatin1String("mseq")) {
        m_doc.FileName = fileName;
        m_btnSeqDir->setEnabled(false);
        m_filesList->setEnabled(false);
        m_loading = true;
        WithProgress([this] { return m_doc.LoadProjectFile(); });
        m_loading = false;
        SyncFromDoc();
        BuildTree();
    } else {
        m_doc.InitNewProject({});
        SyncFromDoc();
        BuildTree();
    }
    // Captions come last, after the table is filled, because TranslateForm also resizes the grid
    // columns to fit their titles.
    TranslateForm();
    m_btnGroup->SetItemIndex(0);
    m_pages->setCurrentIndex(0);
}

// Maps the document's progress callbacks onto the global progress dialog; a range of 0 becomes
// 0..1.
TKXEditorProgress ProgressDialogBars()
{
    TKXEditorProgress progress;
    // A bar of an empty range would show as busy, not as done.
    progress.AddBar = [](int max, const QString &caption) { return ShowProgress(0, std::max(max, 1), 1, caption); };
    progress.Update = [](int bar, int position, const QString &caption) {
        return UpdateProgress(position, caption, bar);
    };
    progress.RemoveBar = [] { EndProgress(); };
    return progress;
}

// The TEnd destructor runs on return and on a throw alike, so the document never keeps callbacks
// to a dialog that has been freed; the result of `run` is passed through.
bool TKXProjectEditorForm::WithProgress(const std::function<bool()> &run)
{
    struct TEnd
    {
        TKXProjectDoc &doc;
        ~TEnd()
        {
            doc.Progress = {};
            FreeProgressDlg();
        }
    } end{m_doc};
    m_doc.Progress = ProgressDialogBars();
    return run();
}

void TKXProjectEditorForm::LoadCheckedFiles()
{
    // Names of the ticked items, in list order.
    QStringList checked;
    for (int i = 0; i < m_filesList->count(); ++i)
        if (m_filesList->item(i)->checkState() == Qt::Checked)
            checked << m_filesList->item(i)->text();
    m_loading = true;
    try {
        WithProgress([&] { return m_doc.LoadCheckedFiles(checked); });
    } catch (...) {
        // The table is still the one of the files loaded before: so are the ticks.
        m_loading = false;
        SetCheckedFiles(m_loadedFiles);
        SyncFromDoc();
        BuildTree();
        throw;
    }
    // The loaded set is remembered only after a successful load, so that a later failure can
    // restore these ticks.
    m_loadedFiles = checked;
    m_loading = false;
    SyncFromDoc();
    BuildTree();
}

void TKXProjectEditorForm::SetCheckedFiles(const QStringList &files)
{
    // Checking by code must not load again.
    QSignalBlocker block(m_filesList);
    for (int i = 0; i < m_filesList->count(); ++i) {
        QListWidgetItem *item = m_filesList->item(i);
        item->setCheckState(files.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TKXProjectEditorForm::SyncFromDoc()
{
    // Signals are blocked so that refilling does not write into the document through
    // currentTextChanged; a choice missing from the items gives index -1, leaving the combo with
    // no current item.
    const auto fill = [](QComboBox *combo, const QStringList &items, const QString &choice) {
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(int(items.indexOf(choice)));
    };
    fill(m_comboFormat, m_doc.FormatItems, m_doc.Format);
    fill(m_comboPickList, m_doc.PickListItems, m_doc.PickList);
    fill(m_comboKXMFile, m_doc.KXMItems, m_doc.KXMFile);
    {
        QSignalBlocker block(m_editProject);
        m_editProject->setText(m_doc.ProjectName);
    }
    m_editFileFilter->setText(m_doc.FileFilter);
    // Saving needs at least one row in the table.
    m_okBtn->setEnabled(!m_doc.Table.IsEmpty());
}

// Only EKXError is turned into a message; any other exception passes on to the caller.
void TKXProjectEditorForm::Guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const EKXError &e) {
        DialogService().ShowException(this, e.Message(), QString());
    }
}

void TKXProjectEditorForm::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Shift+S shows every field of the table, for service.
    if (event->key() == Qt::Key_S && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // The shortcut is consumed here and never reaches QDialog; other keys, including Esc, keep
        // QDialog's handling.
        m_serviceMode = !m_serviceMode;
        if (m_serviceMode)
            m_model->SetServiceMode(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TKXProjectEditorForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The image and its point are laid out again for the new size, except while a load is running.
    if (!m_loading)
        ShowCharImage();
}

// Modal run; true only when the dialog ends accepted. The form's destructor stores its bounds when
// it leaves scope.
bool RunProjectEditor(const QString &path, const TKXSettings &settings, QWidget *parent)
{
    TKXProjectEditorForm form(settings, parent);
    form.Open(path);
    return DialogService().Exec(form) == QDialog::Accepted;
}
