/*
 * Tests how glyph sizes follow a button's height and the screen resolution, how the named image
 * collection is looked up and drawn, and how the file list box fills itself from a folder and a
 * mask. ScaledGlyphSize is checked as a pure function. ScaleFormGlyphs and ScaleButtonGlyph apply
 * it to real tool buttons. The list box tests also check that a re-read keeps the current file by
 * name and that the selection colour goes into the palette.
 */
#include "app/controls/KXImages.h"
#include "app/controls/ZelFileListBox.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(GlyphScaling, SizeFromButtonHeightAndResolution)
{
    struct Case
    {
        int Height;
        int Dpi;
        int Size;
    };
    // Every case fits one rule: take the largest of 8, 16, 24 and 32 that is not above the height,
    // then multiply it by dpi / 96, rounding down. For example, 30 px at 144 dpi gives 24, then
    // 36. A height of 35 at 2000000000 dpi gives 32 × 2000000000 / 96. That product is past the
    // int range, so the case passes only if the sum avoids int overflow.
    for (const Case &c : {Case{35, 96, 32}, Case{20, 96, 16}, Case{7, 96, 0}, Case{0, 96, 0}, Case{8, 96, 8},
                          Case{30, 144, 36}, Case{64, 96, 32}, Case{64, 192, 64}, Case{-5, 96, 0},
                          Case{35, 2000000000, 666666666}}) // the product does not overflow
        EXPECT_EQ(ScaledGlyphSize(c.Height, c.Dpi), c.Size) << c.Height << " px at " << c.Dpi << " dpi";
}

TEST(GlyphScaling, ToolButtonsOfAWindowButNotThoseOfToolBars)
{
    QWidget form;
    auto *open = new QToolButton(&form);
    open->setObjectName("BtnOpen");
    open->setIcon(TKXDMImages::Icon("Large Icons\\Open negative"));
    open->setFixedSize(40, 35);
    auto *bare = new QToolButton(&form);
    bare->setObjectName("BtnBare");
    bare->setFixedSize(40, 6);
    auto *bar = new QToolBar(&form);
    bar->setIconSize(QSize(24, 24));
    QAction *action = bar->addAction(TKXDMImages::Icon(0), "Close");
    auto *barButton = qobject_cast<QToolButton *>(bar->widgetForAction(action));

    // The form's tool buttons get sizes from their own heights. The 35 px button gets 32 and the 6
    // px button gets 0. The tool bar's button is expected to keep the 24 × 24 set on its bar.
    TKXDMImages::ScaleFormGlyphs(&form, 96);
    EXPECT_EQ(open->iconSize(), QSize(32, 32));
    EXPECT_EQ(bare->iconSize(), QSize(0, 0));
    EXPECT_TRUE(bare->icon().isNull());
    ASSERT_NE(barButton, nullptr);
    EXPECT_EQ(barButton->iconSize(), QSize(24, 24));

    // The same 35 px button at 144 dpi: 32 still fits the height, and 32 × 144 / 96 = 48.
    TKXDMImages::ScaleButtonGlyph(open, 144);
    EXPECT_EQ(open->iconSize(), QSize(48, 48));
}

// Names are looked up exactly and with case. A lower-case spelling of an existing name gives -1.
// Unknown names and indexes at or past the count give a null icon.
TEST(ImageCollection, TwentyNamedImagesInTheirOrder)
{
    const QStringList &names = TKXDMImages::ImageNames();
    ASSERT_EQ(names.size(), TKXDMImages::ImageCount);
    EXPECT_EQ(names.first(), "Large Icons\\CloseX negative");
    EXPECT_EQ(names.last(), "Undo negativ");
    EXPECT_EQ(TKXDMImages::IndexOf("Tree Icons\\KX dark_red"), 11);
    EXPECT_EQ(TKXDMImages::IndexOf("tree icons\\kx dark_red"), -1);
    EXPECT_TRUE(TKXDMImages::Icon("No such image").isNull());
    EXPECT_TRUE(TKXDMImages::Icon(20).isNull());
}

namespace {

// Counts the pixels with any alpha at all, so a fully transparent image gives 0.
int InkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

} // namespace

// Each index must give a non-null icon. At a device pixel ratio of 2 it must be drawn on 32 × 32
// device pixels, not enlarged from the 16 × 16 pixmap. Its disabled look must differ from its
// normal one.
TEST(ImageCollection, EveryImageDrawnAtTheFullPixelSizeOfEachScale)
{
    for (int index = 0; index < TKXDMImages::ImageCount; ++index) {
        const QIcon icon = TKXDMImages::Icon(index);
        ASSERT_FALSE(icon.isNull()) << index;
        const QPixmap normal = icon.pixmap(QSize(16, 16), 1.0);
        const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(normal.size(), QSize(16, 16)) << index;
        // At 200 % the icon is drawn on 32 x 32 device pixels, not scaled up from 16.
        EXPECT_EQ(doubled.size(), QSize(32, 32)) << index;
        EXPECT_EQ(doubled.devicePixelRatio(), 2.0) << index;
        const QImage sharp = doubled.toImage().convertToFormat(QImage::Format_ARGB32);
        // With FastTransformation each 16 × 16 pixel becomes a 2 × 2 block. If the 200 % pixmap
        // equals this image, the icon was only blown up.
        const QImage blown = normal.toImage()
                                 .convertToFormat(QImage::Format_ARGB32)
                                 .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_GT(InkedPixels(sharp), 0) << index;
        EXPECT_NE(sharp, blown) << index;
        const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
        EXPECT_NE(disabled, icon.pixmap(QSize(24, 24), 1.0).toImage()) << index;
    }
}

TEST(FileListBox, MatchingFilesSortedWithTheirSelectionColour)
{
    kxtest::TempDir dir;
    // Of these names only Door, DOOR.csv and Door.txt match "Door.*". The folder Door.dir also
    // matches by name but is expected to stay out of the list.
    for (const char *name : {"Door.txt", "DOOR.csv", "Door", "Door2.txt", "Hood.txt"})
        dir.write(name, "x");
    QDir(dir.path()).mkpath("Door.dir");
    TzelFileListBoxEx list;
    EXPECT_EQ(list.SelectedColor(), QColor(0x30, 0x4A, 0x61));
    EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0x30, 0x4A, 0x61));
    list.SetMask("Door.*");
    list.SetDirectory(dir.path());
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    // The expected order is alphabetical without regard to case: "Door", then "DOOR.csv", then
    // "Door.txt". With no current row, FileName is empty.
    EXPECT_EQ(names, (QStringList{"Door", "DOOR.csv", "Door.txt"}));
    EXPECT_EQ(list.FileName(), "");

    list.setCurrentRow(2);
    dir.write("Door.bak", "x");
    // After the re-read the sorted list is Door, Door.bak, DOOR.csv, Door.txt, so Door.txt moves
    // from row 2 to row 3. FileName still naming it shows that the current file is kept by name,
    // not by row.
    list.Update();
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.FileName(), dir.path() + "/Door.txt");

    // SetSelectedColor is expected to change the palette's Highlight, the same place the default
    // colour was checked above for the inactive group.
    list.SetSelectedColor(Qt::darkGreen);
    EXPECT_EQ(list.palette().color(QPalette::Active, QPalette::Highlight), QColor(Qt::darkGreen));
}
