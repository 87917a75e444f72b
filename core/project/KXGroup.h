#pragma once
// The groups of a project: one page each, with a name and a part picture. The
// project's table defines them ("Front Page" first, then the groups in the order
// their names first appear); the group list loads their pictures.
#include "core/common/KXPicture.h"
#include "core/platform/KxObjectList.h"

#include <QString>
#include <memory>

namespace kx {
class TCustomIniFile;
}

// One group (page) of the project.
class TKXGroup
{
public:
    explicit TKXGroup(QString name = QString(), QString pictureFileName = QString(),
                      std::unique_ptr<TKXPicture> picture = nullptr);

    const QString &Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    // As the project file writes it: relative to the project folder, possibly a
    // Windows name.
    const QString &PictureFileName() const { return m_pictureFileName; }
    void SetPictureFileName(const QString &value) { m_pictureFileName = value; }
    // The part picture; nullptr while the group has none.
    TKXPicture *Picture() const { return m_picture.get(); }
    void SetPicture(std::unique_ptr<TKXPicture> picture) { m_picture = std::move(picture); }

    // The zoom step of the group's picture kept in a layout file: in the section
    // `Name` + "=" + `PictureFileName` (so a new picture starts unzoomed), under `Key`,
    // as an integer. Reading leaves ZoomDelta as it is when the key is missing or not
    // an integer, and always answers true.
    bool ReadImageFromKXM(kx::TCustomIniFile &KXM, const QString &Key, int &ZoomDelta) const;
    // Raises EKxIniWriteError when the layout file cannot take the value.
    void WriteImageToKXM(kx::TCustomIniFile &KXM, const QString &Key, int ZoomDelta) const;

private:
    QString KXMSection() const;

    QString m_name;
    QString m_pictureFileName;
    std::unique_ptr<TKXPicture> m_picture;
};

// The project's groups in page order; owns them and their pictures.
class TKXGroupList : public kx::TObjectList<TKXGroup>
{
public:
    using kx::TObjectList<TKXGroup>::Add;
    // Creates a group and returns its index.
    int Add(const QString &AName, const QString &APictureFileName, std::unique_ptr<TKXPicture> APicture = nullptr);

    // Names compare exactly, letter case included.
    TKXGroup *Find(const QString &AName) const;
    int IndexOf(const QString &AName) const;

    // Loads each group's picture from `APath` joined with its PictureFileName (a
    // Windows name is looked up as Windows would find it) and turns it into a bitmap.
    // A group whose file does not exist is skipped. A file of an unsupported type
    // (other than .kxb, .jpg, .bmp, .png, .gif) or one that cannot be read or decoded
    // is reported in the message box, once per file, and leaves its groups without
    // picture; the other groups load. Groups sharing a file share one decoded image.
    void LoadPictures(const QString &APath);
};
