/*
 * Loads and holds the pictures of a project's groups, and keeps each group's picture zoom in a
 * layout file. LoadPictures first resolves every group's file and starts one background decode for
 * each distinct supported file. It then walks the groups again in the same order and takes each
 * decode's result through TakeGroupPicture only once. It caches that result, so groups naming the
 * same file get copies of one image. Failures are shown as messages rather than thrown, and the
 * group affected is left without picture.
 */
#include "core/project/KXGroup.h"

#include "core/common/KXMsg.h"
#include "core/project/KXProjectFile.h"
#include "core/common/ZelLang.h"
#include "core/common/ZelWin.h"
#include "core/platform/KxAhead.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxPath.h"

#include <QFileInfo>
#include <QHash>
#include <future>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// The extension arrives lower-cased with its dot, so "photo.JPG" passes as ".jpg"; any other type
// never gets a decode and is later reported as unsupported.
bool IsSupportedPictureExt(const QString &lowerExt)
{
    static const QStringList supported = {".kxb", ".jpg", ".bmp", ".png", ".gif"};
    return supported.contains(lowerExt);
}

QString UnableToReadText(const QString &fileName, const QString &reason)
{
    return ZelLang::LangText(ZelLang::txtUnableToReadFile) + QStringLiteral(" (") + fileName + QStringLiteral(")\r\n")
           + reason;
}

// The picture of one file, decoded (`decoding`) and turned into a bitmap; nothing
// when the file cannot be shown, which has then been reported.
std::optional<TKXPicture> TakeGroupPicture(const QString &fileName, std::future<TKXPicture> *decoding)
{
    // A null future means LoadPictures started no decode for this file because its type is not
    // supported, so the message names the extension instead of a read error.
    if (!decoding) {
        KXMsg::ShowMsg(UnableToReadText(fileName, ZelLang::LangText(ZelLang::txtFileTypeNotSupported)
                                                      + QStringLiteral(": ") + kx::ExtractFileExt(fileName).toLower()));
        return std::nullopt;
    }
    TKXPicture picture;
    try {
        // get() waits for the background decode and rethrows what the decode threw; a future can
        // be read only once, which is why LoadPictures keeps each file's outcome.
        picture = decoding->get();
    } catch (const EKXError &error) {
        // One damaged picture must not stop the project from loading.
        KXMsg::ShowMsg(UnableToReadText(fileName, error.Message()));
        return std::nullopt;
    }
    ZelWin::GraphicToBitmap(picture);
    return picture;
}

} // namespace

// --- TKXGroup ------------------------------------------------------------------------------

TKXGroup::TKXGroup(QString name, QString pictureFileName, std::unique_ptr<TKXPicture> picture)
    : m_name(std::move(name)), m_pictureFileName(std::move(pictureFileName)), m_picture(std::move(picture))
{}

// For a group "Door" with picture "door.kxb" the section is "Door=door.kxb"; renaming the group or
// changing its picture therefore reads a fresh section.
QString TKXGroup::KXMSection() const { return m_name + u'=' + m_pictureFileName; }

bool TKXGroup::ReadImageFromKXM(kx::TCustomIniFile &KXM, const QString &Key, int &ZoomDelta) const
{
    ZoomDelta = KXM.ReadInteger(KXMSection(), Key, ZoomDelta);
    return true;
}

void TKXGroup::WriteImageToKXM(kx::TCustomIniFile &KXM, const QString &Key, int ZoomDelta) const
{
    KXM.WriteInteger(KXMSection(), Key, ZoomDelta);
}

// --- TKXGroupList --------------------------------------------------------------------------

int TKXGroupList::Add(const QString &AName, const QString &APictureFileName, std::unique_ptr<TKXPicture> APicture)
{
    return Add(std::make_unique<TKXGroup>(AName, APictureFileName, std::move(APicture)));
}

TKXGroup *TKXGroupList::Find(const QString &AName) const { return GetItem(IndexOf(AName)); }

int TKXGroupList::IndexOf(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name() == AName)
            return i;
    return -1;
}

void TKXGroupList::LoadPictures(const QString &APath)
{
    // Several groups usually share a picture ("Front Page" takes the first group's):
    // each file is read, and a failure reported, once. The files are decoded side by
    // side; what went wrong is told in the groups' order, as one by one.
    std::vector<QString> groupFiles;
    // Keyed by the resolved path; only existing files of a supported type get an entry, and each
    // such file is started once however many groups name it.
    std::unordered_map<QString, std::future<TKXPicture>> decoding;
    for (const TKXGroup *group : *this) {
        QString fileName = KXProjectFile::CompanionPath(APath, group->PictureFileName());
        // An empty or missing path is stored as an empty entry so groupFiles stays aligned with
        // the groups; the second loop then skips that group and leaves its current picture
        // untouched.
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
            fileName.clear();
        else if (!decoding.contains(fileName) && IsSupportedPictureExt(kx::ExtractFileExt(fileName).toLower()))
            decoding.emplace(fileName, kx::RunAhead([fileName] {
                                 TKXPicture picture;
                                 picture.LoadKXBFromFile(fileName);
                                 return picture;
                             }));
        // One entry per group, in group order, consumed in step by the iterator of the second
        // loop.
        groupFiles.push_back(std::move(fileName));
    }
    // The outcome per file, picture or nullopt, so a shared file is taken from its future and
    // reported at most once.
    QHash<QString, std::optional<TKXPicture>> loaded;
    auto groupFile = groupFiles.cbegin();
    for (TKXGroup *group : *this) {
        const QString &fileName = *groupFile++;
        if (fileName.isEmpty())
            continue;
        auto found = loaded.find(fileName);
        if (found == loaded.end()) {
            const auto decoded = decoding.find(fileName);
            // A file with no decode (unsupported type) passes nullptr, which makes
            // TakeGroupPicture report it and return nullopt.
            found = loaded.insert(fileName,
                                  TakeGroupPicture(fileName, decoded == decoding.end() ? nullptr : &decoded->second));
        }
        if (!found->has_value()) {
            group->SetPicture(nullptr);
            continue;
        }
        // Each group owns its picture through unique_ptr, so it gets its own copy of the shared
        // decoded image.
        group->SetPicture(std::make_unique<TKXPicture>(**found));
    }
}
