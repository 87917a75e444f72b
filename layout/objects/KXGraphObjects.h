#pragma once
// Layout objects: the base of everything that stands on a page or dashboard, the
// factory that makes objects by type and from their object strings, and the tables
// of types, captions and alignments.
//
// An object is written as its object string: 30 comma-separated fields (TObjField)
// joined by the delimited-text writer, so a line break never appears raw. The same
// text is the value of the object's key in a layout file and one line of the
// clipboard text. The base reads and writes the fields every object has; a class
// handles the base first and then its own fields, and writes the fields it does
// not use empty.
//
// Types are found through a registry that each class's module fills with one line
// (see TKXObjTypeRegistrar): the type, the class, and its captions. Every
// registered type also has a placeholder class, made from the registration, that
// keeps the fields it does not understand and gives the class answers of its type;
// tests of the base put the placeholders in place of the real classes.
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxTypes.h"
#include "layout/drawing/ZelGraphObj.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx {
class TCustomIniFile;
}
class QPainter;
class TFeature;
class TKXCustomObj;
class TKXProject;

// The kind of a layout object, field 2 of its object string: the values are stored
// in layout files and never change. Types 0, 14 and 15 have no class. The enumerators
// name the kinds the program was written with; a new kind names its value in its own
// class and registers it (see TKXObjTypeInfo), so the type list has no end here.
enum TObjType : int {
    otUndef,
    otDataField,
    otFeatTable,
    otLineChart,
    otStatsTable,
    otProfileChart,
    otTextField,
    otImage,
    otFrame,
    otTrendChartGroup,
    otPareto,
    otKPIObject,
    otShiftTable,
    otLineCycleChart,
    otCustomDashboardObj,
    otCustomShiftObj,
};

// The side of the page area an object stands against.
enum TObjAlign : int { oalNone, oalLeft, oalTop, oalRight, oalBottom, oalCenter };

// The fields of the object string, in order.
enum TObjField : int {
    ofOblAlign,
    ofPositionMM,
    ofObjType,
    ofBorders,
    ofFont,
    ofDataField,
    ofContent,
    ofHAlign,
    ofVAlign,
    ofMeasDataView,
    ofFeatureName,
    ofLinePoint,
    ofOptions,
    ofScope,
    ofCustom1,
    ofCustom2,
    ofCustom3,
    ofCustom4,
    ofCustom5,
    ofCustom6,
    ofCustom7,
    ofCustom8,
    ofCustom9,
    ofCustom10,
    ofColor1,
    ofColor2,
    ofFillColor,
    ofPositionDoc,
    ofLinePos,
    ofKXMVersion,
};
inline constexpr int ObjFieldCount = 30;

// Scopes: which layout file and section hold an object. (scope and 6) = 6 places it
// in the project's layout file, (scope and 10) = 10 in a page section.
inline constexpr uint32_t ScopeDefaultHeader = 2; // Default.kxm, "Header"
inline constexpr uint32_t ScopeProjectHeader = 6; // project layout file, "Header"
inline constexpr uint32_t ScopeDefaultPage = 10;  // Default.kxm, page section
inline constexpr uint32_t ScopeProjectPage = 14;  // project layout file, page section

// What the program knows of a layout-object class without an instance: its name,
// its base class (for the nearest common class of a selection) and how to make
// one. Constant-initialised, so registrars in other modules can refer to it during
// static initialisation.
struct TKXObjClassInfo
{
    const char *ClassName;
    const TKXObjClassInfo *Parent; // none for TKXCustomObj
    // A new object of the class `objClass` (this info), showing the data of
    // `project`; none for abstract classes.
    std::unique_ptr<TKXCustomObj> (*Create)(const TKXObjClassInfo &objClass, TKXProject *project);

    // True for the class itself and for every class derived from `ancestor`.
    bool InheritsFrom(const TKXObjClassInfo *ancestor) const;
};
using TKXCustomObjClass = const TKXObjClassInfo *;

namespace KXGraphObjects {

// The Create entry of a class info: `T` made with the project (may be none).
template <class T>
std::unique_ptr<TKXCustomObj> CreateObjOf(const TKXObjClassInfo &, TKXProject *project)
{
    return std::make_unique<T>(project);
}

// What the program knows of a layout-object type: everything the factory, the
// layout files and the captions need. The module of the type's class registers it
// with one line (a kind with controls of its own in the page editor also has a row
// in the editor's table of object types):
//   static const KXGraphObjects::TKXObjTypeRegistrar registrar(
//       {otPareto, &TKXParetoObj::ClassInfo, u"Pareto", ZelLang::txtPareto});
// A new kind takes a value no registration uses, 16 and up, kept in its class
// (`static constexpr TObjType Type = TObjType(16);`) and answered by its ObjType().
struct TKXObjTypeInfo
{
    TObjType Type;
    TKXCustomObjClass Class; // none for a type without class
    const char16_t *Caption; // English caption; also the key of the old position format
    int LangTextId;          // the caption in the user's language
};

// Registers a type. A value is registered once: a second registration with another
// class stops the program, since two kinds on one value would read each other's
// objects from layout files.
void RegisterObjType(const TKXObjTypeInfo &info);
// Takes a type away: the factory knows its value no more.
void UnregisterObjType(int objType);

// Registers a type while the program starts. The layout library is linked whole, so
// a module's registrar runs even when nothing else refers to that module.
struct TKXObjTypeRegistrar
{
    explicit TKXObjTypeRegistrar(const TKXObjTypeInfo &info) { RegisterObjType(info); }
};

// The registration of a type; none for a value nobody registered.
const TKXObjTypeInfo *ObjTypeInfo(int objType);
// Every registered type, in the order of the values.
std::vector<const TKXObjTypeInfo *> ObjTypeInfos();

// The class the factory makes for a type, replacing the one it made before (at
// first the registered class). A type without class can be given one; none takes it
// away. Tests put placeholders or classes of their own in place this way.
void RegisterGraphObjClass(TObjType objType, TKXCustomObjClass objClass);

// The placeholder class of a registered type with class; none for other types.
TKXCustomObjClass PlaceholderObjClass(TObjType objType);

// --- the factory -------------------------------------------------------------------------

// The class of a type; none for types without class (0, 14, 15) and numbers nobody
// registered.
TKXCustomObjClass GraphObjClass(int objType);
// A new object of the type's class, showing the data of `project` (may be none);
// none for a type without class.
std::unique_ptr<TKXCustomObj> CreateGraphObj(TKXProject *project, int objType);
// The object an object string describes: field 2 names the type (none when it is
// not a number or names no class), the string is read with LoadFromString.
std::unique_ptr<TKXCustomObj> CreateGraphObjFromString(TKXProject *project, const QString &s);
// The object stored under key `ident` of `section`: made from its value, then given
// the file, the section and its name (which stores it back under its key at once,
// moving the key to the end of its section) and finally `scope`, which replaces the
// scope of its string.
std::unique_ptr<TKXCustomObj> CreateGraphObjFromIni(TKXProject *project, kx::TCustomIniFile *ini,
                                                    const QString &section, uint32_t scope, const QString &ident);

// The fields of an object string, as the object reader sees them.
QStringList SplitObjectString(const QString &s);
// Field 2 of an object string read as an integer; -1 when it is not one.
int ObjTypeOfString(const QString &s);
// True when the factory makes an object of `s`.
bool IsObjectString(const QString &s);

// The class answers for a type; false for types without class.
bool IsDashboardObjType(int objType);
bool IsSatelliteObjType(int objType);

// --- names and captions ------------------------------------------------------------------

// "None", "Left", "Top", "Right", "Bottom", "Center"; "Unknown" for other values.
QString ObjAlignName(int align);
// The alignment of a name, letter case counting; oalNone for any other text.
TObjAlign ObjAlignFromName(const QString &name);
// The English caption of a type ("Meas. Box", "Trend Chart", ...), also the key of
// the old position format; empty for types 14, 15 and numbers nobody registered.
QString ObjTypeCaption(int objType);
// The caption of a type in the current language.
QString ObjTypeLangId(int objType);
// The text number behind ObjTypeLangId.
int ObjTypeLangTextId(int objType);

// Coordinates read from object strings are kept within this range, so that no sum
// of two of them overflows (1,000,000 layout units are about 85 metres).
inline constexpr int MaxCoordinate = 1000000;

} // namespace KXGraphObjects

// The base of every layout object: a chart object tied to a feature and the
// project, with a font, decimals, the page side it stands against, the line point
// where the connector from the feature's spot meets it, the scope that decides its
// layout file and section, and its object string.
//
// Writing IniFile, ObjName or (through SaveToIni) the object itself writes to the
// layout file at once; every other property is plain.
class TKXCustomObj : public TzelChartObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    // `project` is the project whose data the object shows (none for an object of
    // no project).
    explicit TKXCustomObj(TKXProject *project = nullptr);
    ~TKXCustomObj() override;

    // The object's class; every class answers its own.
    virtual TKXCustomObjClass ClassType() const;

    // --- properties ----------------------------------------------------------------------
    TKXProject *Project() const { return m_project; }
    void SetProject(TKXProject *project) { m_project = project; }
    // The measuring point the object belongs to; not owned.
    TFeature *Feature() const { return m_feature; }
    void SetFeature(TFeature *feature) { m_feature = feature; }
    const TFontSpec &Font() const { return m_font; }
    TFontSpec &Font() { return m_font; }
    void SetFont(const TFontSpec &font) { m_font = font; }
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    TObjAlign Align() const { return m_align; }
    void SetAlign(TObjAlign align) { m_align = align; }
    // Where the connector line meets the object, layout units; (-1, -1) = none.
    TPoint LinePoint() const { return m_linePoint; }
    void SetLinePoint(TPoint point) { m_linePoint = point; }
    // 0: the line point follows the feature's position; a resize-button code 1, 2, 3,
    // 4, 6, 8, 9 or 12 fixes it to that border point.
    int LinePos() const { return m_linePos; }
    void SetLinePos(int linePos) { m_linePos = linePos; }
    // The feature's spot on the part picture, layout units; (0, 0) = unknown.
    TPoint FeaturePos() const { return m_featurePos; }
    void SetFeaturePos(TPoint point) { m_featurePos = point; }

    uint32_t Scope() const { return m_scope; }
    // Also sets the focus colour HotColor by scope.
    void SetScope(uint32_t scope);
    // True when the object lives in the project's layout file.
    bool ProjectSpecific() const { return (m_scope & 6) == 6; }

    // The layout file the object is stored in; not owned. A new file takes the
    // object's key away from the old one and stores the object in the new one.
    kx::TCustomIniFile *IniFile() const { return m_iniFile; }
    void SetIniFile(kx::TCustomIniFile *ini);
    const QString &IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &section) { m_iniSection = section; }
    // Takes the key away from its file and section and stores the object in `ini`
    // under `section`, so it exists only there (never under the old section name in
    // the new file, which changing file and section one after the other would do).
    void MoveToIni(kx::TCustomIniFile *ini, const QString &section);

    // A new name takes the old key away from the file and stores the object under
    // the new one.
    void SetObjName(const QString &name) override;

    // The program version the object string was written with (field 29).
    const KXLib::TProductVersion &LastSavedVersion() const { return m_lastSavedVersion; }
    bool Selected() const { return State().testFlag(gosSelected); }

    // --- the object string -----------------------------------------------------------------
    QString PropsToString() const;
    // SaveToIni (IniFile, IniSection).
    void SaveToIni();
    // Deletes the object's key from its layout file; nothing without a file.
    void RemoveFromIni();

    // --- editing ----------------------------------------------------------------------------
    // Moves the bounds; the line point stays.
    void Move(int dX, int dY);
    // Remembers the mouse position and the bounds a drag starts from.
    void StartMouseOperation(TPoint mousePos);
    // Moves to where the drag has taken the object.
    void MoveTo(TPoint mousePos);
    // Moves the edges named by the resize-button bits: left and right by dX (1, 4),
    // top and bottom by dY (2, 8).
    void ChangeSize(int resizeButtons, int dX, int dY);
    // Resizes with the button dragged from the start of the mouse operation.
    void ChangeSizeTo(int resizeButton, TPoint mousePos);
    // Places the object of size `size` outside the edge of `inner` on which
    // `linePoint` lies and makes that point the line point.
    void MoveToLinePoint(TPoint linePoint, const TRect &inner, TSize size);
    // Puts the object beside its line point, on the side away from the page centre.
    void InitPosition(const TRect &pageRect);
    // Takes left and top from the object string stored under `ident` of `section`
    // (field 27) and forgets the line point. False when there is no such value.
    bool ReadPosFromIni(kx::TCustomIniFile *ini, const QString &section, const QString &ident);

    // --- the virtual operations, in this order ------------------------------------------------
    virtual QString GetFieldAsString(TObjField field) const;
    // Option bits; the base has none.
    virtual uint32_t Options() const;
    virtual void SetFieldAsString(TObjField field, const QString &value);
    virtual void SetOptions(uint32_t options);
    // Pushes the object inside `outer`, against side `align`, and puts the line point
    // on the side facing `inner`.
    virtual void AdjustPosition(const TRect &inner, const TRect &outer, TObjAlign align);
    // True for the free objects that belong to no feature.
    virtual bool IsCustomObj() const;
    virtual bool IsDashboardObj() const;
    virtual bool IsSatelliteObj() const;
    // Reads the object from key `ident` of `section`; the file's "Default"/"Scope"
    // then gives the scope.
    virtual bool LoadFromIni(kx::TCustomIniFile *ini, const QString &section, const QString &ident);
    // Reads the fields of an object string; false for an empty string.
    virtual bool LoadFromString(const QString &s);
    virtual QString ObjTypeName() const;
    virtual TObjType ObjType() const;
    // The old position format: key = the type's English caption in the section named
    // like the feature, value an alignment name and a point in millimetres.
    virtual bool ReadPosFromKXM_31(kx::TCustomIniFile *ini);
    // Chooses the page side the object is near and updates the line point.
    virtual void Realign(const TRect &page);
    // Charts and tables compute their size here; `canvas` may be none (sizes are
    // measured independently of the device).
    virtual void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align);
    // Stores the object under its name in `section` of `ini` (both become the
    // object's when given). The key is deleted and written again, so it moves to the
    // end of its section. Nothing without a name, file or section.
    virtual void SaveToIni(kx::TCustomIniFile *ini, const QString &section);
    virtual void UpdateData();
    // Puts the line point on the border facing the feature (or the fixed LinePos).
    virtual void UpdateLinePoint(const TRect &outer);
    virtual bool UsesFont() const;

private:
    TKXProject *m_project = nullptr;
    TFeature *m_feature = nullptr;
    TFontSpec m_font;
    int m_decimals = 1;
    TObjAlign m_align = oalNone;
    TPoint m_linePoint{-1, -1};
    int m_linePos = 0;
    uint32_t m_scope = ScopeProjectHeader;
    kx::TCustomIniFile *m_iniFile = nullptr;
    QString m_iniSection;
    KXLib::TProductVersion m_lastSavedVersion;

    TRect m_rectMM;        // field 1, millimetres, written back as read
    TPoint m_featurePos;   // (0, 0) = unknown
    TPoint m_refMousePos;  // where a drag started
    TRect m_refBoundsRect; // the bounds when it started
};
