// The control map the end-to-end tests click by: every place it lists is where that
// control, row or menu item really is, and signals reach their handlers on the loop.
#include "app/main/KXMControlMap.h"
#include "app/main/KXMTermination.h"
#include "support/TempDir.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

// name -> rectangle on the screen, as the map lists them, and the names in order.
struct TListed
{
    std::map<QString, QRect> Places;
    QStringList Names;
};

// Each line holds name, x, y, width and height separated by tabs; a line with another field count
// fails the test and is skipped. Names keeps the file's order, while Places keeps the first
// rectangle for a repeated name, because emplace does not overwrite.
TListed ReadMap(const QString &file)
{
    TListed listed;
    for (const QString &line : QString::fromUtf8(kxtest::readBytes(file)).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        EXPECT_EQ(f.size(), 5) << line.toStdString();
        if (f.size() != 5)
            continue;
        listed.Names.append(f[0]);
        listed.Places.emplace(f[0], QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()));
    }
    return listed;
}

// A missing name fails the test and yields (-1, -1), so later comparisons fail instead of
// dereferencing end().
QPoint Centre(const TListed &listed, const QString &name)
{
    const auto place = listed.Places.find(name);
    EXPECT_NE(place, listed.Places.end()) << name.toStdString();
    return place == listed.Places.end() ? QPoint(-1, -1) : place->second.center();
}

TEST(KXMControlMapTest, ListsWhereNamedControlsRowsAndMenuItemsAre)
{
    QWidget window;
    window.setObjectName("Window");
    // The window is moved away from the origin, so screen coordinates differ from local ones.
    window.move(30, 20);
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton("Save", &window);
    button->setObjectName("SaveBtn");
    // The hidden button is left out of the layout and stays hidden, while the named SaveBtn is
    // visible.
    auto *hidden = new QPushButton("Hidden", &window);
    hidden->setObjectName("HiddenBtn");
    hidden->hide();
    layout->addWidget(new QPushButton("Unnamed", &window));
    layout->addWidget(button);
    auto *tree = new QTreeWidget(&window);
    tree->setObjectName("Tree");
    tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(tree, {"SEQ"});
    for (const char *name : {"Door.seq", "Bonnet.seq"})
        new QTreeWidgetItem(root, {name});
    tree->expandAll();
    layout->addWidget(tree);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu menu(&window);
    menu.setObjectName("Popup");
    QAction *item = menu.addAction("New Project...");
    item->setObjectName("NewProject");
    menu.addAction("Unnamed item");
    // The menu is opened at a screen position so its items have places of their own.
    menu.popup(window.mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

    kxtest::TempDir dir;
    ASSERT_TRUE(KXMControlMap::Write(dir.file("controls.map")));
    const TListed listed = ReadMap(dir.file("controls.map"));

    EXPECT_EQ(Centre(listed, "Window"), window.geometry().center());
    // The listed screen centre is mapped back into the window, and the widget found there must be
    // the button itself.
    EXPECT_EQ(window.childAt(window.mapFromGlobal(Centre(listed, "SaveBtn"))), button);
    EXPECT_FALSE(listed.Places.count("HiddenBtn")) << "a hidden control is listed";
    EXPECT_EQ(listed.Names.filter("Tree/"), (QStringList{"Tree/SEQ", "Tree/Door.seq", "Tree/Bonnet.seq"}))
        << "the rows, top to bottom";
    for (const QString &row : listed.Names.filter("Tree/")) {
        const QModelIndex at = tree->indexAt(tree->viewport()->mapFromGlobal(Centre(listed, row)));
        // mid(5) strips the "Tree/" prefix, leaving the row's text.
        EXPECT_EQ(at.data().toString(), row.mid(5)) << "a click on the row listed hits another";
    }
    EXPECT_EQ(menu.actionAt(menu.mapFromGlobal(Centre(listed, "NewProject"))), item);
    // Neither the unnamed button nor the unnamed menu item is listed.
    EXPECT_EQ(listed.Names.filter("Unnamed"), QStringList());
    menu.close();
}

TEST(KXMControlMapTest, EachSignalRunsItsOwnHandlerOnTheLoop)
{
    int terminated = 0, mapped = 0;
    // The constructor's handler counts the terminations raised by SIGTERM, and Handle adds a
    // separate handler for SIGUSR1.
    TKXMTermination signals_([&terminated] { ++terminated; });
    signals_.Handle(SIGUSR1, [&mapped] { ++mapped; });
    const struct
    {
        int Signal;
        int Terminated, Mapped;
    } cases[] = {{SIGUSR1, 0, 1}, {SIGTERM, 1, 1}, {SIGUSR1, 1, 2}};
    for (const auto &c : cases) {
        ::raise(c.Signal);
        // The handlers run later on the event loop, not inside raise, so the counts are polled
        // with a timeout of up to 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return terminated == c.Terminated && mapped == c.Mapped; }, 10000))
            << "signal " << c.Signal << ": terminated " << terminated << ", mapped " << mapped;
    }
}

} // namespace
