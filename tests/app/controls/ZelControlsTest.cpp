/*
 * Tests the folder tree view and the paint box. The DirectoryTree fixture builds a small project
 * folder on disk. It sets three state pictures and the mask "*.*seq" so folders and project files
 * show. The tests then check how SetRoot reads levels and orders nodes, how files get states by
 * suffix, how FindNode resolves many path forms, how re-reading on expand keeps the selection, and
 * which clicks choose a node. The PaintBox tests check its size, focus, key handling, merged
 * repaints through the OnPaint handler, and a Canvas for measuring outside painting.
 */
#include "app/controls/ZelControls.h"
#include "support/TempDir.h"

#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A project folder as a station has it:
//   Door/ (Left/ (Deep/), Door.seq)   EmptyFolder/   Hood/ (Hood.MSEQ, HOOD.SEQ, notes.txt)
//   .hidden/   a.seq   b.mseq   readme.txt
class DirectoryTree : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetRoot changes the process's current folder to the root, as checked below. So it is
        // saved here and restored in TearDown, before the temporary folder goes away.
        m_previousDir = QDir::currentPath();
        // The hidden folder holds a file so that only its leading dot can keep it out of the tree.
        for (const char *folder : {"Door/Left/Deep", "EmptyFolder", "Hood", ".hidden/x"})
            QDir(dir.path()).mkpath(folder);
        for (const char *file :
             {"Door/Door.seq", "Hood/Hood.MSEQ", "Hood/HOOD.SEQ", "Hood/notes.txt", "a.seq", "b.mseq", "readme.txt"})
            dir.write(file, "x");
        // Three state pictures give the project files their states. The expected results show
        // state 1 for ".seq" and state 2 for ".mseq" in any letter case. Without pictures, as in
        // "plain" below, no node has a state.
        tree.SetStateImages({QIcon(), QIcon(), QIcon()});
        tree.SetShowFiles(true);
        // "*.*seq" matches both .seq and .mseq but not .txt. Folders are listed whatever the mask.
        tree.SetFileMask("*.*seq");
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    // Captions of the direct children only. A null node gives an empty list.
    static QStringList Texts(const QTreeWidgetItem *node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    kxtest::TempDir dir;
    TzelDirectoryTreeView tree;

private:
    QString m_previousDir;
};

} // namespace

// A root that does not exist still gives one top node captioned with the given path. It has no
// children, so nothing below can be found.
TEST_F(DirectoryTree, RootThatDoesNotExistGivesOneNodeWithoutChildren)
{
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    tree.SetRoot(dir.file("nothing"));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), dir.file("nothing"));
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree.FindNode("Door"), nullptr);
}

// Folders come first, then matching files, each alphabetically. .hidden and readme.txt are left
// out, but EmptyFolder is kept.
TEST_F(DirectoryTree, FoldersSortedBeforeMatchingFilesHiddenOnesLeftOut)
{
    tree.SetRoot(dir.path());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    const QTreeWidgetItem *top = tree.topLevelItem(0);
    EXPECT_EQ(Texts(top), (QStringList{"Door", "EmptyFolder", "Hood", "a.seq", "b.mseq"}));
    // Two levels are read: the folders' children are there, their children not yet,
    // but a folder with something to list offers expanding.
    const QTreeWidgetItem *door = TzelDirectoryTreeView::FindChildNode(top, "Door");
    EXPECT_EQ(Texts(door), (QStringList{"Left", "Door.seq"}));
    const QTreeWidgetItem *left = door->child(0);
    EXPECT_EQ(left->childCount(), 0);
    // Left is not read yet but holds Deep, so it shows an expand mark. EmptyFolder has nothing to
    // list and shows none.
    EXPECT_EQ(left->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    const QTreeWidgetItem *empty = TzelDirectoryTreeView::FindChildNode(top, "EmptyFolder");
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(DirectoryTree, StatesOfProjectFilesWhateverTheirLetterCase)
{
    tree.SetRoot(dir.path());
    QTreeWidgetItem *top = tree.topLevelItem(0);
    // GetChildNames joins the names of the children whose state is in the set, separated by ";". A
    // state no child has gives "".
    EXPECT_EQ(TzelDirectoryTreeView::GetChildNames(top, {1}), "a.seq");
    EXPECT_EQ(TzelDirectoryTreeView::GetChildNames(top, {1, 2}), "a.seq;b.mseq");
    EXPECT_EQ(TzelDirectoryTreeView::GetChildNames(top, {7}), "");
    QTreeWidgetItem *hood = TzelDirectoryTreeView::FindChildNode(top, "Hood");
    EXPECT_EQ(TzelDirectoryTreeView::ChildNames(hood, {1}), QStringList{"HOOD.SEQ"});
    EXPECT_EQ(TzelDirectoryTreeView::ChildNames(hood, {2}), QStringList{"Hood.MSEQ"});
    // Hood holds a state-2 file, while EmptyFolder has no child of state 1 or 2. Folders have
    // state -1.
    EXPECT_TRUE(TzelDirectoryTreeView::NodeHasChildStates(hood, {2}));
    EXPECT_FALSE(
        TzelDirectoryTreeView::NodeHasChildStates(TzelDirectoryTreeView::FindChildNode(top, "EmptyFolder"), {1, 2}));
    EXPECT_EQ(TzelDirectoryTreeView::StateIndex(TzelDirectoryTreeView::FindChildNode(top, "Door")), -1);

    // Without state images no node has a state.
    TzelDirectoryTreeView plain;
    plain.SetShowFiles(true);
    // With "*.seq" the file b.mseq drops out of the list.
    plain.SetFileMask("*.seq");
    plain.SetRoot(dir.path());
    EXPECT_EQ(TzelDirectoryTreeView::GetChildNames(plain.topLevelItem(0), {1}), "");
    EXPECT_EQ(Texts(plain.topLevelItem(0)), (QStringList{"Door", "EmptyFolder", "Hood", "a.seq"}));
}

// With one sub-level only the root's children are read. Door gets its children when it is
// expanded.
TEST_F(DirectoryTree, OneSubLevelListsTheRootAndExpandingReadsTheNext)
{
    tree.SetSubLevels(1);
    tree.SetRoot(dir.path());
    QTreeWidgetItem *door = TzelDirectoryTreeView::FindChildNode(tree.topLevelItem(0), "Door");
    EXPECT_EQ(door->childCount(), 0);
    EXPECT_EQ(door->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    tree.expandItem(door);
    EXPECT_EQ(Texts(door), (QStringList{"Left", "Door.seq"}));
}

// FindNode accepts an absolute path or one relative to the root, with either separator. A leading
// separator counts as relative to the root. Names compare exactly, and folders not yet read are
// read on the way. A path under another folder, or under a sibling whose name starts with the
// root's name, finds nothing.
TEST_F(DirectoryTree, FindNodeByPath)
{
    tree.SetRoot(dir.path());
    const QString deep = dir.path() + "/Door/Left/Deep";
    struct Case
    {
        QString Path;
        QString Found; // full path of the node, empty for none
    };
    const QString root = dir.path();
    for (const Case &c : {
             Case{root + "/Door/Door.seq", root + "/Door/Door.seq"},
             Case{"Door/Door.seq", root + "/Door/Door.seq"},
             Case{"Door\\Door.seq", root + "/Door/Door.seq"},
             Case{QString(root + "/Door/Door.seq").replace('/', '\\'), root + "/Door/Door.seq"},
             Case{"/Hood/HOOD.SEQ", root + "/Hood/HOOD.SEQ"},
             Case{root, root},
             Case{deep, deep},              // below what was read: expanding reads it
             Case{"Hood/hood.seq", ""},     // names are exact
             Case{"Roof/Roof.seq", ""},     // first folder missing
             Case{"/elsewhere/Door", ""},   // another folder than the root
             Case{root + "2/Door", ""},     // the root's name is no prefix of another folder
             Case{"EmptyFolder/X.seq", ""}, // nothing below a folder without children
             Case{"Door/Left/Deep/x/y", ""},
         }) {
        const QTreeWidgetItem *node = tree.FindNode(c.Path);
        EXPECT_EQ(TzelDirectoryTreeView::GetFullPath(node), c.Found) << c.Path.toStdString();
    }
}

// A trailing separator on the root does not end up in the full paths built from it. The root is
// found with or without one.
TEST_F(DirectoryTree, RootWithATrailingSeparator)
{
    tree.SetRoot(dir.path() + "/");
    EXPECT_EQ(TzelDirectoryTreeView::GetFullPath(tree.FindNode(dir.path() + "/Door")), dir.path() + "/Door");
    EXPECT_EQ(tree.FindNode(dir.path()), tree.topLevelItem(0));
    EXPECT_EQ(tree.FindNode(dir.path() + "/"), tree.topLevelItem(0));
}

// Collapsing and expanding Door builds new nodes for it. The current item must then be the new
// node with the same full path, and neither currentItemChanged nor itemSelectionChanged may be
// emitted.
TEST_F(DirectoryTree, ExpandingKeepsTheSelectionWithoutSignals)
{
    tree.SetRoot(dir.path());
    QTreeWidgetItem *project = tree.FindNode("Door/Door.seq");
    ASSERT_NE(project, nullptr);
    tree.setCurrentItem(project);
    QSignalSpy current(&tree, &QTreeWidget::currentItemChanged);
    QSignalSpy selection(&tree, &QTreeWidget::itemSelectionChanged);
    QTreeWidgetItem *door = project->parent();
    tree.collapseItem(door);
    tree.expandItem(door); // reads Door again: new nodes
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(TzelDirectoryTreeView::GetFullPath(tree.currentItem()), dir.path() + "/Door/Door.seq");
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(selection.count(), 0);
}

// Expanding reads the disk again, so the new folder appears, first because folders sort before
// files. Clear then removes every top node.
TEST_F(DirectoryTree, NewFoldersAppearWhenANodeIsExpandedAgain)
{
    tree.SetRoot(dir.path());
    QTreeWidgetItem *hood = tree.FindNode("Hood");
    QDir(dir.path()).mkpath("Hood/Variant B");
    tree.collapseItem(hood);
    tree.expandItem(hood);
    EXPECT_EQ(Texts(hood).first(), "Variant B");
    tree.Clear();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// The folder picture has a red Off state and a blue On state. "drawn" counts pure red and blue
// pixels in a node's row; more than 50 of one colour and none of the other names the state. An
// expanded folder must show the On picture and a collapsed or freshly read one the Off picture.
// a.seq uses its empty state picture, so it shows neither colour.
TEST_F(DirectoryTree, FoldersShowAClosedFolderAndAnOpenOneWhileExpanded)
{
    // A folder picture red while closed and blue while open.
    QPixmap closed(16, 16);
    closed.fill(Qt::red);
    QPixmap open(16, 16);
    open.fill(Qt::blue);
    QIcon folder;
    folder.addPixmap(closed, QIcon::Normal, QIcon::Off);
    folder.addPixmap(open, QIcon::Normal, QIcon::On);
    tree.SetFolderImage(folder);
    tree.SetRoot(dir.path());
    tree.resize(300, 300);
    tree.show();
    QTreeWidgetItem *top = tree.topLevelItem(0);
    tree.expandItem(top);
    QTreeWidgetItem *door = tree.FindChildNode(top, "Door");
    tree.collapseItem(door);
    // How the node's picture is drawn now.
    const auto drawn = [this](QTreeWidgetItem *node) {
        const QRect row = tree.visualItemRect(node);
        const QImage image = tree.viewport()->grab(row).toImage();
        int red = 0;
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                red += image.pixelColor(x, y) == QColor(Qt::red);
                blue += image.pixelColor(x, y) == QColor(Qt::blue);
            }
        return red > 50 && blue == 0 ? "closed" : blue > 50 && red == 0 ? "open" : "none";
    };
    EXPECT_STREQ(drawn(top), "open");
    EXPECT_STREQ(drawn(door), "closed");
    EXPECT_STREQ(drawn(tree.FindChildNode(top, "EmptyFolder")), "closed");
    tree.expandItem(door);
    EXPECT_STREQ(drawn(door), "open");
    EXPECT_STREQ(drawn(door->child(0)), "closed"); // Left, read anew
    tree.collapseItem(door);
    EXPECT_STREQ(drawn(door), "closed");
    // Project files keep the picture of their state.
    EXPECT_STREQ(drawn(tree.FindChildNode(top, "a.seq")), "none");
}

// Only a plain left click on a node makes it current, and that raises one signal. Right and middle
// clicks, a left click on empty space and Ctrl with a left click on the chosen node must leave the
// current item, the selection and the signal count unchanged.
TEST_F(DirectoryTree, OnlyTheLeftButtonChoosesANodeAndEmptySpaceChangesNothing)
{
    tree.SetRoot(dir.path());
    tree.resize(300, 400);
    tree.show();
    QTreeWidgetItem *top = tree.topLevelItem(0);
    tree.expandItem(top);
    QTreeWidgetItem *project = tree.FindChildNode(top, "a.seq");
    QTreeWidgetItem *door = tree.FindChildNode(top, "Door");
    const auto centre = [this](QTreeWidgetItem *node) { return tree.visualItemRect(node).center(); };
    QSignalSpy current(&tree, &QTreeWidget::currentItemChanged);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(project));
    EXPECT_EQ(tree.currentItem(), project);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(tree.NodeAt(centre(door)), door);
    // A point 5 px above the viewport's bottom, asserted to hold no node, stands for empty space.
    const QPoint below(20, tree.viewport()->height() - 5);
    ASSERT_EQ(tree.NodeAt(below), nullptr);

    struct TCase
    {
        const char *What;
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Keys;
        QPoint At;
    };
    const TCase cases[] = {
        {"right button on another node", Qt::RightButton, {}, centre(door)},
        {"right button on the root", Qt::RightButton, {}, centre(top)},
        {"middle button on another node", Qt::MiddleButton, {}, centre(door)},
        {"left button on empty space", Qt::LeftButton, {}, below},
        {"Ctrl and the left button on the node chosen", Qt::LeftButton, Qt::ControlModifier, centre(project)},
    };
    for (const TCase &c : cases) {
        QTest::mouseClick(tree.viewport(), c.Button, c.Keys, c.At);
        EXPECT_EQ(tree.currentItem(), project) << c.What;
        EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>{project}) << c.What;
        EXPECT_EQ(current.count(), 1) << c.What;
    }
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(door));
    EXPECT_EQ(tree.currentItem(), door);
}

// --- paint box -----------------------------------------------------------------------

namespace {

// Line edits before and after the box give Tab somewhere to go. The window must be active before
// the box takes the focus, or focus and key tests would not hold.
struct PaintBoxWindow
{
    PaintBoxWindow()
    {
        before->setObjectName("EditBefore");
        box->setObjectName("PageBox");
        after->setObjectName("EditAfter");
        box->move(0, 30);
        after->move(0, 150);
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }

    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    TzelPaintBox *box = new TzelPaintBox(&window);
    QLineEdit *after = new QLineEdit(&window);
};

} // namespace

// A new paint box is 105 × 105, takes focus by both Tab and click, and sets WA_OpaquePaintEvent,
// so Qt does not clear its background before painting.
TEST(PaintBox, SizeFocusAndNoBackgroundOfItsOwn)
{
    TzelPaintBox box;
    EXPECT_EQ(box.size(), QSize(105, 105));
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(box.testAttribute(Qt::WA_OpaquePaintEvent));
}

// Tab, Backtab, the arrows and PageDown all reach KeyDown instead of moving the focus, and the box
// keeps the focus.
TEST(PaintBox, TabAndArrowKeysStayWithTheBox)
{
    PaintBoxWindow w;
    ASSERT_TRUE(w.box->hasFocus());
    QList<int> keys;
    QObject::connect(w.box, &TzelPaintBox::KeyDown, [&keys](QKeyEvent *event) {
        keys << event->key();
        event->accept();
    });
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                        Qt::Key_PageDown, Qt::Key_A})
        QTest::keyClick(w.box, key);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                Qt::Key_PageDown, Qt::Key_A}));
    EXPECT_TRUE(w.box->hasFocus());
}

TEST(PaintBox, MousePressTakesTheFocus)
{
    PaintBoxWindow w;
    w.after->setFocus();
    QTest::mouseClick(w.box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w.box->hasFocus());
}

// The first processEvents clears the paint from showing, so the count starts from a settled value.
// Ten Invalidate calls paint nothing at once and then exactly once. Inside the handler Canvas()
// returns the painter passed in, with the box's font.
TEST(PaintBox, ManyRequestsOneRepaintDrawnByTheHandler)
{
    PaintBoxWindow w;
    QCoreApplication::processEvents();
    bool canvasIsThePaintersOwn = false;
    w.box->SetOnPaint([&](TzelPaintBox *sender, QPainter &canvas) {
        canvasIsThePaintersOwn = sender->Canvas() == &canvas;
        EXPECT_EQ(canvas.font(), sender->font());
        canvas.fillRect(sender->rect(), QColor(0x3B, 0x3B, 0x3B));
    });
    const int before = w.box->PaintCount();
    for (int i = 0; i < 10; ++i)
        w.box->Invalidate();
    EXPECT_EQ(w.box->PaintCount(), before); // nothing painted at once
    QCoreApplication::processEvents();
    EXPECT_EQ(w.box->PaintCount(), before + 1);
    EXPECT_TRUE(canvasIsThePaintersOwn);
    EXPECT_EQ(w.box->grab().toImage().pixelColor(50, 50), QColor(0x3B, 0x3B, 0x3B));
}

// Outside painting, Canvas still returns an active painter with the box's font and logical dpi, so
// text can be measured before anything is drawn.
TEST(PaintBox, MeasuringCanvasOutsidePainting)
{
    TzelPaintBox box;
    QFont font("Sans Serif");
    font.setPixelSize(20);
    box.setFont(font);
    QPainter *canvas = box.Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isActive());
    EXPECT_EQ(canvas->font().pixelSize(), 20);
    EXPECT_EQ(canvas->device()->logicalDpiX(), box.logicalDpiX());
    EXPECT_GT(canvas->fontMetrics().horizontalAdvance("Door left"), 0);
}
