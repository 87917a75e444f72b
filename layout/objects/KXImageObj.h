#pragma once
// A picture on a page: a logo in the header, or the group picture of a page with
// the part on which the features' spots lie. The picture is fitted into the
// bounds, keeping its aspect ratio, and centred.
//
// The file name is stored relative to the project folder when the file lies in it,
// so a project keeps its pictures when the whole folder moves; names written on
// other stations may use "\" and another letter case. A file that is missing when
// the object is drawn makes it show "File not found" until the name is set again.
//
// In the object string the stored file name is field 6 and the alignments are
// fields 7 and 8 (kept, but the picture is always drawn centred, as everywhere
// else the layout is read).
#include "layout/objects/KXGraphObjects.h"

#include <QImage>

class TKXImageObj : public TKXCustomObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXImageObj(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // The picture file as a local path: a relative stored name joined to the
    // project folder (letter case resolved for names from other stations); any
    // other stored name as it is.
    QString FileName() const;
    // Stores `value` (relative when it lies in the project folder; a relative name
    // found only under the project root folder is taken from there), finds out
    // whether it names an existing file and loads its picture. Only regular files
    // count: a folder, a device or a pipe of that name is a missing file. The file
    // is looked for when the name is set, so the object needs its project first.
    void SetFileName(const QString &value);
    // The name as stored in the object string.
    const QString &StoredFileName() const { return m_storedFileName; }
    // False once the file was found missing, until the name is set again.
    bool FileValid() const { return m_fileValid; }

    TZelStringAlignment HAlign() const { return m_hAlign; }
    void SetHAlign(TZelStringAlignment align) { m_hAlign = align; }
    TZelStringAlignment VAlign() const { return m_vAlign; }
    void SetVAlign(TZelStringAlignment align) { m_vAlign = align; }

    // The loaded picture; null without one.
    const QImage &Picture() const;
    // Where the picture is shown: the largest rectangle of its aspect ratio inside
    // the bounds, centred; empty without picture.
    TRect ImageRect() const;
    // A pixel of the picture in layout units; the centre of the bounds when there is
    // no picture or no room to show it.
    TPoint PixelsToPage(int x, int y) const;

    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    bool IsCustomObj() const override { return true; }
    TObjType ObjType() const override { return otImage; }
    bool UsesFont() const override { return false; }

    // The picture inside the frame's pen, or "File not found".
    void DrawContent(TZelGraphics &g) override;

private:
    // The project folder ending with a separator; empty without a project or folder.
    QString projectDir() const;
    QString projectRootDir() const;
    // `value` without the project folder in front of it.
    QString withoutProjectDir(const QString &value) const;
    void drawFileNotFound(TZelGraphics &g);

    QString m_storedFileName;
    bool m_fileValid = true;
    mutable QString m_picturePath; // the file whose picture is still being decoded
    mutable QImage m_picture;
    TZelStringAlignment m_hAlign = zsaCenter;
    TZelStringAlignment m_vAlign = zsaCenter;
};
