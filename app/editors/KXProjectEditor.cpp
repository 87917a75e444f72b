#include "app/editors/KXProjectEditor.h"

#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "core/KXLibFiles.h"
#include "core/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using KXDialogs::DialogService;
using ZelLang::LangText;

namespace {
const QString kUserIniSection = QStringLiteral("ProjectEditor");

QToolButton *ToolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    return b;
}
} // namespace

TKXProjectEditorForm::TKXProjectEditorForm(const TKXSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("KXProjectEditorForm"));
    m_doc.Separator = m_settings.SeqFieldSeparator;
    CreateControls();
    ReadUserIni();
}

TKXProjectEditorForm::~TKXProjectEditorForm()
{
    try {
        WriteUserIni();
    } catch (const EKXError &) {
        // the window bounds are a convenience; a read-only User.ini must not stop closing
    }
}

void TKXProjectEditorForm::CreateControls()
{
    auto *main = new QVBoxLayout(this);
    m_btnGroup = new TzelButtonGroup(this);
    m_btnGroup->setObjectName(QStringLiteral("BtnGroup"));
    m_btnGroup->Items().Add();
    m_btnGroup->Items().Add();
    m_btnGroup->setFixedHeight(32);
    m_btnGroup->OnButtonClicked = [this](TzelButtonGroup *, int index) { m_pages->setCurrentIndex(index); };
    main->addWidget(m_btnGroup);
    m_pages = new QStackedWidget(this);
    main->addWidget(m_pages, 1);

    // --- project page
    auto *project = new QWidget(m_pages);
    auto *form = new QFormLayout(project);
    const auto label = [&](const char *name) {
        auto *l = new QLabel(project);
        l->setObjectName(QLatin1String(name));
        m_labels << l;
        return l;
    };
    auto *dirRow = new QHBoxLayout;
    m_editSeqDir = new QLineEdit(project);
    m_editSeqDir->setObjectName(QStringLiteral("EditSEQDir"));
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
    for (QToolButton *b : {m_addCharBtn, m_deleteNodeBtn, m_charUpBtn, m_charDownBtn, m_deleteCharBtn,
                           m_updateSpecsBtn, m_undoBtn, m_bmpBtn, m_bulletBtn})
        tools->addWidget(b);
    tools->addStretch(1);
    charsLayout->addLayout(tools);
    auto *split = new QSplitter(Qt::Horizontal, chars);
    m_tree = new TKXCharTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("CharTree"));
    m_tree->setHeaderHidden(true);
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
    m_ambiguousLink->setText(QStringLiteral("<span style='color:#E81123'>&#9650;</span> <a href='merge'>Merge ambiguous Characteristics</a>"));
    m_ambiguousLink->hide();
    rightLayout->addWidget(m_ambiguousLink);
    auto *pnlImage = new QWidget(right);
    pnlImage->setObjectName(QStringLiteral("PnlImage"));
    pnlImage->setMinimumHeight(160);
    m_image = new QLabel(pnlImage);
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setAlignment(Qt::AlignCenter);
    m_imageCaption = new QLabel(pnlImage);
    m_imageCaption->setTextFormat(Qt::PlainText);
    m_point = new QLabel(pnlImage);
    m_point->setObjectName(QStringLiteral("Point"));
    m_point->setFixedSize(10, 10);
    m_point->setStyleSheet(QStringLiteral("background:#00FFFF;border-radius:5px;"));
    m_point->hide();
    m_image->installEventFilter(this);
    rightLayout->addWidget(pnlImage, 1);
    split->addWidget(m_tree);
    split->addWidget(right);
    charsLayout->addWidget(split, 1);
    m_pages->addWidget(chars);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_okBtn = new QPushButton(this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setEnabled(false);
    m_cancelBtn = new QPushButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(m_okBtn);
    bottom->addWidget(m_cancelBtn);
    main->addLayout(bottom);

    connect(m_okBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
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
    connect(m_filesList, &QListWidget::itemChanged, this, [this] { Guarded([this] { LoadCheckedFiles(); }); });
    connect(m_editProject, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_doc.ProjectName = text;
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0))
            root->setText(0, text);
    });
    connect(m_comboFormat, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.Format = t; });
    connect(m_comboPickList, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.PickList = t; });
    connect(m_comboKXMFile, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_doc.KXMFile = t; });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { CharTreeChange(); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node, int) {
        if (!m_loading)
            RenameNode(node, node->text(0));
    });
    m_tree->OnDropNode = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) { DropNode(dragged, target); };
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
    m_pages->setCurrentIndex(0);
}

void TKXProjectEditorForm::TranslateForm()
{
    setWindowTitle(LangText(293));
    m_btnGroup->Items()[0]->SetCaption(LangText(293));
    m_btnGroup->Items()[1]->SetCaption(LangText(291));
    const QHash<QString, QString> captions = {
        {QStringLiteral("LSEQDir"), LangText(147)},   {QStringLiteral("LSeqFiles"), LangText(146)},
        {QStringLiteral("LFormat"), LangText(150)},   {QStringLiteral("LPicklist"), LangText(295)},
        {QStringLiteral("LFileFilter"), LangText(149)},
        {QStringLiteral("LKXMFile"), LangText(315) + QStringLiteral(", ") + LangText(157)},
        {QStringLiteral("LProjectName"), LangText(293)}};
    for (QLabel *l : m_labels)
        l->setText(captions.value(l->objectName()));
    m_deleteNodeBtn->setToolTip(LangText(392));
    m_addCharBtn->setToolTip(LangText(390));
    m_charUpBtn->setToolTip(LangText(296));
    m_charDownBtn->setToolTip(LangText(297));
    m_deleteCharBtn->setToolTip(LangText(139));
    m_updateSpecsBtn->setToolTip(LangText(389));
    m_undoBtn->setToolTip(LangText(298));
    m_bmpBtn->setToolTip(LangText(220) + QStringLiteral("..."));
    m_bulletBtn->setToolTip(LangText(301));
    m_okBtn->setText(LangText(393));
    m_cancelBtn->setText(LangText(102));
}

void TKXProjectEditorForm::ReadUserIni()
{
    kx::TMemIniFile ini(KXLib::UserIniFileName());
    const int h = ini.ReadInteger(kUserIniSection, QStringLiteral("Height"), height());
    const int l = ini.ReadInteger(kUserIniSection, QStringLiteral("Left"), x());
    const int t = ini.ReadInteger(kUserIniSection, QStringLiteral("Top"), y());
    const int w = ini.ReadInteger(kUserIniSection, QStringLiteral("Width"), width());
    setGeometry(l, t, w, h);
}

void TKXProjectEditorForm::WriteUserIni()
{
    kx::TMemIniFile ini(KXLib::UserIniFileName());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Height"), height());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Left"), x());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Top"), y());
    ini.WriteInteger(kUserIniSection, QStringLiteral("Width"), width());
    ini.UpdateFile();
}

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
            item->setCheckState(f == fileName ? Qt::Checked : Qt::Unchecked);
        }
    }
    const QString ext = info.suffix().toLower();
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
    TranslateForm();
    m_btnGroup->SetItemIndex(0);
    m_pages->setCurrentIndex(0);
}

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
    m_okBtn->setEnabled(!m_doc.Table.IsEmpty());
}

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
    if (!m_loading)
        ShowCharImage();
}

bool RunProjectEditor(const QString &path, const TKXSettings &settings, QWidget *parent)
{
    TKXProjectEditorForm form(settings, parent);
    form.Open(path);
    return DialogService().Exec(form) == QDialog::Accepted;
}
