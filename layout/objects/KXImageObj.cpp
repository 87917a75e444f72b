#include "layout/objects/KXImageObj.h"

#include "core/common/KXLibFiles.h"
#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxPath.h"
#include "layout/objects/KXTextField.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int FileNotFoundTextId = 402;

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// Whether `name` begins with the folder `dir` (which ends with a separator): letter
// case ignored, and either separator matching either.
bool startsWithDir(const QString &name, const QString &dir)
{
    if (dir.isEmpty() || name.size() < dir.size())
        return false;
    for (qsizetype i = 0; i < dir.size(); ++i) {
        const QChar a = name[i];
        const QChar b = dir[i];
        if (isSeparator(a) && isSeparator(b))
            continue;
        if (a.toCaseFolded() != b.toCaseFolded())
            return false;
    }
    return true;
}

// A regular file: a folder, a device or a pipe is never opened as a picture.
bool isRegularFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

int saturated(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The pen width in whole layout units; a width that is not a number counts as none.
int penInset(const TZelGraphics &g, float penSize)
{
    const float width = g.PointToPageUnits(penSize);
    if (!std::isfinite(width))
        return 0;
    return saturated(int64_t(std::nearbyint(std::clamp(double(width), -1e9, 1e9))));
}

} // namespace

constinit const TKXObjClassInfo TKXImageObj::ClassInfo{"TKXImageObj", &TKXCustomObj::ClassInfo,
                                                       &KXGraphObjects::CreateObjOf<TKXImageObj>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otImage, &TKXImageObj::ClassInfo, u"Image",
                                                            ZelLang::txtImageObj});

TKXImageObj::TKXImageObj(TKXProject *project) : TKXCustomObj(project)
{
    SetColor(0x00FFFFFF); // transparent
    SetScope(ScopeDefaultHeader);
}

QString TKXImageObj::projectDir() const
{
    const TKXProject *project = Project();
    if (!project || project->SEQDir().isEmpty())
        return QString();
    return KXLib::AddBackSlash(project->SEQDir());
}

QString TKXImageObj::projectRootDir() const
{
    const TKXProject *project = Project();
    if (!project || project->SEQRootDir().isEmpty())
        return QString();
    return KXLib::AddBackSlash(project->SEQRootDir());
}

QString TKXImageObj::withoutProjectDir(const QString &value) const
{
    const QString dir = projectDir();
    return startsWithDir(value, dir) ? value.mid(dir.size()) : value;
}

QString TKXImageObj::FileName() const
{
    const QString dir = projectDir();
    if (!dir.isEmpty() && KXLib::PathIsRelative(m_storedFileName))
        return kx::ResolveCaseInsensitive(m_storedFileName, dir);
    return kx::ResolveCaseInsensitive(m_storedFileName);
}

void TKXImageObj::SetFileName(const QString &value)
{
    m_storedFileName = withoutProjectDir(value);
    QString path;
    const QString dir = projectDir();
    if (!dir.isEmpty() && KXLib::PathIsRelative(value)) {
        path = kx::ResolveCaseInsensitive(value, dir);
        if (!isRegularFile(path)) {
            // Pictures shared by the projects may lie in the root folder of all of them.
            const QString root = projectRootDir();
            const QString inRoot = root.isEmpty() ? QString() : kx::ResolveCaseInsensitive(value, root);
            if (isRegularFile(inRoot)) {
                path = inRoot;
                m_storedFileName = withoutProjectDir(inRoot);
            }
        }
    } else if (!kx::IsWindowsAbsolutePath(value)) {
        path = kx::ResolveCaseInsensitive(value);
    } // a drive or share of another station never exists here

    m_fileValid = isRegularFile(path);
    // The pictures of a page decode side by side while it loads; each object takes
    // its own when it first needs it.
    m_picture = QImage();
    m_picturePath = m_fileValid ? path : QString();
    if (m_fileValid)
        ZelGraphics::CachedPictureAhead(path);
}

const QImage &TKXImageObj::Picture() const
{
    if (!m_picturePath.isEmpty()) {
        m_picture = ZelGraphics::CachedPicture(m_picturePath);
        m_picturePath.clear();
    }
    return m_picture;
}

TRect TKXImageObj::ImageRect() const
{
    const QImage &picture = Picture();
    if (picture.isNull())
        return {};
    return KXLib::FitRectToRatio(BoundsRect(), picture.width(), picture.height());
}

TPoint TKXImageObj::PixelsToPage(int x, int y) const
{
    const TRect image = ImageRect();
    const QImage &picture = Picture();
    if (picture.isNull() || image.IsEmpty())
        return BoundsRect().CenterPoint();
    // In 64 bits: a pixel position times a width in layout units exceeds 32 bits.
    const int64_t pageX = int64_t(x) * image.Width() / picture.width() + image.Left;
    const int64_t pageY = int64_t(y) * image.Height() / picture.height() + image.Top;
    return {saturated(pageX), saturated(pageY)};
}

QString TKXImageObj::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofContent: return m_storedFileName;
    case ofHAlign: return KXTextField::AlignmentToField(m_hAlign);
    case ofVAlign: return KXTextField::AlignmentToField(m_vAlign);
    default: return TKXCustomObj::GetFieldAsString(field);
    }
}

void TKXImageObj::SetFieldAsString(TObjField field, const QString &value)
{
    TKXCustomObj::SetFieldAsString(field, value);
    switch (field) {
    case ofContent: SetFileName(value); break;
    case ofHAlign: m_hAlign = KXTextField::FieldToAlignment(value); break;
    case ofVAlign: m_vAlign = KXTextField::FieldToAlignment(value); break;
    default: break;
    }
}

void TKXImageObj::DrawContent(TZelGraphics &g)
{
    const QString path = m_fileValid ? FileName() : QString();
    if (!isRegularFile(path))
        m_fileValid = false; // for good: a file that comes back needs its name set again
    if (!m_fileValid) {
        drawFileNotFound(g);
        return;
    }
    const int inset = penInset(g, PenSize());
    const int64_t width = int64_t(Width()) - 2 * int64_t(inset);
    const int64_t height = int64_t(Height()) - 2 * int64_t(inset);
    if (width <= 0 || height <= 0)
        return; // the pen leaves no room
    g.DrawImage(path, saturated(int64_t(Left()) + inset), saturated(int64_t(Top()) + inset), int(width), int(height),
                zsaCenter, zsaCenter);
}

void TKXImageObj::drawFileNotFound(TZelGraphics &g)
{
    KXTextField::UseObjectFont(g, Font(), TFontSpec().Size);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaCenter);
    g.ResetClip();
    g.DrawString(TRectF(BoundsRect()), ZelLang::LangText(FileNotFoundTextId));
}
