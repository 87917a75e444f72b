/*
 * Keeps the gauge algorithm table and the object model of measuring points and their
 * characteristics. Each TKXChar turns its formula's digits into a channel index, and with its
 * algorithm's name and this table derives a source channel name, caching it once one is found.
 * TChar owns a definition and a TActuals, gives each added value a status from the definition's
 * limits and its mask limits, and reads its statistics from the values. TCharList, TFeature and
 * TFeatureList search in list order with exact comparisons and apply operations to every
 * characteristic. TCharLookup indexes a TFeatureList by point name to speed FindChar and must be
 * rebuilt after that list changes.
 */
#include "core/features/KXFeature.h"

#include "core/platform/KXLibConvert.h"

#include <cmath>

namespace KXFeature {

namespace {

// One table row; both pointers refer to string literals, so rows can be returned by pointer for
// the life of the program.
struct TGaugeAlgorithm
{
    const char *name;
    // The count in field 0 is not checked against the names that follow; DeriveSource only splits
    // on "|".
    const char *channels;
};

// Indexed by id - 1.
constexpr TGaugeAlgorithm GaugeAlgorithms[] = {
    {"AUTO", "18|Gap|Flush|Min Gap|Proj Gap|Max Flush|Min Ball|P Rad|S "
             "Rad|Edg2Ln|Ctr2Ln|Cn2CnX|Ctr2Ctr|Cir2Ln|Angle|CFlush|EFlush|FlAng|SEdg2Ln"},
    {"MANUAL", "9|Gap|Flush|Min Gap|Proj Gap|Max Flush|Min Ball|P Rad|S Rad|Angle"},
    {"CALIPER", "10|Gap|EFlush|Dist|SFlush|MinGap|Depth|Height|Angle|CFlush|MinGap2"},
    {"MINGAP", "3|MinGap|ProjGap|Angle"},
    {"PROJCAL", "5|Gap|EFlush|Dist|SFlush|Angle"},
    {"PROJDIST", "4|Gap|MaxFlush|PFlush|SFlush"},
    {"FILLETGAP", "4|Gap|EFlush|Dist|SFlush"},
    {"TANVGAP", "1|Gap"},
    {"NEARESTPT", "5|dX|dY|Gap|BGap|TGap"},
    {"FABRICGAP", "1|Gap"},
    {"SEALMARGIN", "1|Height"},
    {"", ""},
    {"ADAPTER2", "4|Gap|EFlush|Dist|SFlush"},
    {"KEYBOARD", "1|Value"},
    {"", ""},
    {"LEGRADIUS", "3|Radius|Leg L|Angle"},
    {"CRNRRAD", "3|Radius|n/a|Angle"},
    {"", ""},
    {"MINBALL", "1|Gap"},
    {"STANDARD", "15|Gap|Edg2SLn|PLn2SEdg|PCir2SLn|PLn2SCir|Cir2Cir|SFlush|CFlush|MaxFlush|PRad|SRad|Angle|PFlange|"
                 "SFlange|Min2PLn"},
    {"BALLGAUGE", "5|Gap|SFlush|EFlush|CFlush|MaxFlush"},
    {"EDGE", "12|Gap|MinBall|P2SLn|S2PLn|EFlush|CFlush|MaxFlush|PRad|SRad|PFlange|SFlange|SAngle"},
    {"HYBRID", "12|Gap|Min Gap|Min Ball|PEdg2Ln|SEdg2Ln|SFlush|CFlush|EFlush|Max Flush|P Rad|S Rad|Angle"},
    {"TGAP", "3|MinGap|ProjGap|Angle"},
};
// Derived from the table, so adding a row at the end extends the valid id range; with the rows
// shown it is 24.
constexpr int AlgorithmCount = static_cast<int>(std::size(GaugeAlgorithms));

const TGaugeAlgorithm *AlgorithmById(int id)
{
    // Ids 0, negative or above the count give null, but an unused id gives its row, whose empty
    // strings reach callers as empty results.
    return id >= 1 && id <= AlgorithmCount ? &GaugeAlgorithms[id - 1] : nullptr;
}

} // namespace

QString AlgorithmName(int id)
{
    const TGaugeAlgorithm *algorithm = AlgorithmById(id);
    return algorithm ? QString::fromLatin1(algorithm->name) : QString();
}

int AlgorithmFromName(const QString &text)
{
    if (text.isEmpty())
        return -1; // the unused ids have empty names but name no algorithm
    // Linear scan in id order; only the unused rows share a name, so any other name maps to one
    // id, e.g. "MINGAP" gives 4.
    for (int id = 1; id <= AlgorithmCount; ++id)
        if (text == QLatin1StringView(GaugeAlgorithms[id - 1].name))
            return id;
    return -1;
}

QString AlgorithmChannels(int id)
{
    const TGaugeAlgorithm *algorithm = AlgorithmById(id);
    return algorithm ? QString::fromLatin1(algorithm->channels) : QString();
}

} // namespace KXFeature

// --- TKXChar ------------------------------------------------------------------------------

void TKXChar::SetFormula(const QString &value)
{
    // Digits are gathered from anywhere in the text, not only a contiguous run: "=S1+2" gives "12"
    // and so index 12. m_source is left as it is, so a source already set or derived keeps its
    // value after the formula changes.
    m_formula = value;
    QString digits;
    for (QChar c : value)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // No digits gives -1 directly; otherwise StrToIntDef's default of -1 covers digit strings it
    // cannot convert.
    m_sourceIndex = digits.isEmpty() ? -1 : KXLib::StrToIntDef(digits, -1);
}

QString TKXChar::Source() const
{
    // m_source is mutable so this const reader can cache; an empty derivation is not cached and is
    // retried on the next read.
    if (m_source.isEmpty())
        m_source = DeriveSource();
    return m_source;
}

QString TKXChar::DeriveSource() const
{
    // Field 0 of the channel list is the channel count, so only indices from 1 up
    // name a channel.
    if (m_sourceIndex < 1 || m_algorithm.isEmpty())
        return QString();
    // Only the text before "(" is the algorithm name; a name without "(" derives no source at all.
    const qsizetype bracket = m_algorithm.indexOf(u'(');
    if (bracket < 0)
        return QString();
    // An unknown name gives -1, whose channel list is empty, so the check below ends the
    // derivation.
    const int id = KXFeature::AlgorithmFromName(m_algorithm.left(bracket));
    const QString channels = KXFeature::AlgorithmChannels(id);
    if (channels.isEmpty())
        return QString();
    const QStringList fields = channels.split(u'|');
    // Example: "MINGAP(…)" with index 2 splits "3|MinGap|ProjGap|Angle" into 4 fields and gives
    // "ProjGap"; index 4 is past the end and gives empty.
    return m_sourceIndex < fields.size() ? fields.at(m_sourceIndex) : QString();
}

// May derive and cache the source as a side effect, since it goes through Source.
QString TKXChar::CharType() const { return m_feature.isEmpty() ? Source() : m_feature; }

namespace {

// Maps the public 1-based index onto the array; outside 1..Size it gives a value-initialized
// Value, an empty QString or a null QChar.
template <typename Value, std::size_t Size>
Value ReadIndexed(const std::array<Value, Size> &values, int index)
{
    return index >= 1 && index <= static_cast<int>(Size) ? values[index - 1] : Value();
}

template <typename Value, std::size_t Size>
void WriteIndexed(std::array<Value, Size> &values, int index, const Value &value)
{
    if (index >= 1 && index <= static_cast<int>(Size))
        values[index - 1] = value;
}

} // namespace

// All four field groups share the same 1-based mapping and the same silent out-of-range handling.
QChar TKXChar::GetC_Field(int index) const { return ReadIndexed(m_cField, index); }
void TKXChar::SetC_Field(int index, QChar value) { WriteIndexed(m_cField, index, value); }
QString TKXChar::GetS_Field(int index) const { return ReadIndexed(m_sField, index); }
void TKXChar::SetS_Field(int index, const QString &value) { WriteIndexed(m_sField, index, value); }
QString TKXChar::GetGText(int index) const { return ReadIndexed(m_gText, index); }
void TKXChar::SetGText(int index, const QString &value) { WriteIndexed(m_gText, index, value); }
QString TKXChar::GetXData(int index) const { return ReadIndexed(m_xData, index); }
void TKXChar::SetXData(int index, const QString &value) { WriteIndexed(m_xData, index, value); }

// --- TChar --------------------------------------------------------------------------------

TChar::TChar() : m_kx(std::make_unique<TKXChar>()), m_actuals(std::make_unique<TActuals>()) {}

TChar::~TChar() = default;

// Keeps the definition's decimals and the values' decimals equal; setting only one would let them
// differ.
void TChar::SetDecimals(int value)
{
    m_kx->SetNDecimals(value);
    m_actuals->SetDecimals(value);
}

// Interns the id text into a reference once, then adds through the reference overload.
int TChar::AddActual(const QString &AMeasID, kx::TDateTime ADate, double AValue, const QString &AScanFileName)
{
    return AddActual(TMeasIDs::Intern(AMeasID), ADate, AValue, AScanFileName);
}

int TChar::AddActual(TMeasIDs::TRef AMeasID, kx::TDateTime ADate, double AValue, QStringView AScanFileName)
{
    // The status is computed from the limits as they are now; later limit changes do not restatus
    // values already added.
    return m_actuals->Add(AMeasID, ActualStatusOf(AValue), AScanFileName, AValue, ADate);
}

uint32_t TChar::ActualStatusOf(double AValue) const
{
    constexpr double noWarningLimit = std::numeric_limits<double>::quiet_NaN();
    const TKXChar &kx = *m_kx;
    // Upper limits come first from the outermost (reasonable max, upper mask, tolerance max), then
    // the two warning slots, always NaN here, then the lower limits from the innermost.
    return ZelStatistics::ActualStatus(AValue, kx.RMax_Value(), m_uMask, kx.Max_Value(), noWarningLimit,
                                       noWarningLimit, kx.Min_Value(), m_lMask, kx.RMin_Value());
}

void TChar::ClearSelection()
{
    // Recomputing right after unselecting leaves the statistics up to date for the empty selection
    // instead of dirty.
    m_actuals->UnselectAll();
    m_actuals->UpdateStats();
}

// Computed on each call from the current S and the tolerance limits; nothing is cached here.
double TChar::Cp() const { return ZelStatistics::CalcCp(S(), m_kx->Min_Value(), m_kx->Max_Value()); }

double TChar::Cpk() const { return ZelStatistics::CalcCpk(S(), m_kx->Min_Value(), m_kx->Max_Value(), Xbar()); }

double TChar::Range() const
{
    // Example: Min 1.2 and Max 1.5 give 0.3; a NaN Min or Max gives NaN rather than a bogus
    // difference.
    const double min = Min();
    const double max = Max();
    if (!KXLib::IsDoubleOK(min) || !KXLib::IsDoubleOK(max))
        return std::numeric_limits<double>::quiet_NaN();
    return max - min;
}

void TChar::UpdateStats(bool ForceRefresh)
{
    // Without ForceRefresh, up-to-date figures are not rebuilt.
    if (ForceRefresh || m_actuals->StatsDirty())
        m_actuals->UpdateStats();
}

// --- TCharList ----------------------------------------------------------------------------

TChar *TCharList::Find(const QString &ACharName) const { return GetItem(IndexOf(ACharName)); }

int TCharList::IndexOf(const QString &ACharName) const
{
    // Linear, exact and case-sensitive; the first of duplicate names wins, and -1 reaches Find's
    // GetItem when none matches.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name() == ACharName)
            return i;
    return -1;
}

// Comparing CharType can derive and cache each visited characteristic's source.
TChar *TCharList::FindCharType(const QString &ACharType) const
{
    for (TChar *c : *this)
        if (c->KX().CharType() == ACharType)
            return c;
    return nullptr;
}

TChar *TCharList::FindFeature(const QString &AFeatName) const
{
    for (TChar *c : *this)
        if (c->KX().Feature() == AFeatName)
            return c;
    return nullptr;
}

TChar *TCharList::NewChar(const QString &ACharName)
{
    // No duplicate check: a second characteristic of the same name is appended, and name searches
    // only ever find the first; FindOrCreate avoids this.
    auto c = std::make_unique<TChar>();
    c->SetName(ACharName);
    c->KX().SetLabelName(ACharName);
    // The list takes ownership; Add's index turns back into the stored pointer.
    return GetItem(Add(std::move(c)));
}

TChar *TCharList::FindOrCreate(const QString &ACharName)
{
    TChar *c = Find(ACharName);
    return c ? c : NewChar(ACharName);
}

int TCharList::NOKCount() const
{
    int count = 0;
    for (const TChar *c : *this)
        if (c->HasNOKActuals())
            ++count;
    return count;
}

// --- TFeature -----------------------------------------------------------------------------

QString TFeature::Algorithm() const
{
    // Characteristics are checked in table order, so the first one with an algorithm decides.
    for (const TChar *c : m_chars)
        if (!c->KX().Algorithm().isEmpty())
            return c->KX().Algorithm();
    return QString();
}

QPoint TFeature::LinePos() const
{
    const TChar *first = m_chars.GetItem(0);
    return first ? QPoint(first->KX().BMLabelX(), first->KX().BMLabelY()) : QPoint(-1, -1);
}

bool TFeature::HasNOKChars() const
{
    for (const TChar *c : m_chars)
        if (c->HasNOKActuals())
            return true;
    return false;
}

// --- TFeatureList -------------------------------------------------------------------------

namespace {

// An empty project file on the point matches any request, but an empty request matches only points
// whose project file is empty.
bool SameProjectFile(const TFeature &feature, const QString &seqName)
{
    return feature.SEQName().isEmpty() || feature.SEQName() == seqName;
}

// The point qualifies for FindChar's search, the point name aside.
bool InProjectAndGroup(const TFeature &feature, const QString &seqName, const QString &group)
{
    // The group is a wildcard from either side: an empty requested group or an empty point group
    // always passes.
    return SameProjectFile(feature, seqName)
           && (group.isEmpty() || feature.GroupName().isEmpty() || feature.GroupName() == group);
}

} // namespace

TFeature *TFeatureList::Find(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName) const
{
    return GetItem(IndexOf(ASEQName, AGroup, AFeatureName));
}

int TFeatureList::IndexOf(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName) const
{
    for (int i = 0; i < Count(); ++i) {
        const TFeature &f = *GetItem(i);
        // Unlike FindChar, the group must match exactly here; a point with group "" is not found
        // when asked for group "A".
        if (SameProjectFile(f, ASEQName) && f.GroupName() == AGroup && f.Name() == AFeatureName)
            return i;
    }
    return -1;
}

TFeature *TFeatureList::NewFeature(const QString &ASEQName, const QString &AGroupName, const QString &AFeatureName)
{
    // No duplicate check, as in NewChar; FindOrCreate is the path that reuses an existing point.
    auto f = std::make_unique<TFeature>();
    f->SetSEQName(ASEQName);
    f->SetGroupName(AGroupName);
    f->SetName(AFeatureName);
    return GetItem(Add(std::move(f)));
}

TFeature *TFeatureList::FindOrCreate(const QString &ASEQName, const QString &AGroupName, const QString &AFeatureName)
{
    TFeature *f = Find(ASEQName, AGroupName, AFeatureName);
    return f ? f : NewFeature(ASEQName, AGroupName, AFeatureName);
}

TChar *TFeatureList::FindChar(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName,
                              const QString &CharName) const
{
    // A qualifying point that lacks the characteristic does not end the search; the first
    // qualifying point in list order that has it wins.
    for (const TFeature *f : *this) {
        const bool qualifies =
            (AFeatureName.isEmpty() || f->Name() == AFeatureName) && InProjectAndGroup(*f, ASEQName, AGroup);
        if (!qualifies)
            continue;
        if (TChar *c = f->Chars().Find(CharName))
            return c;
    }
    return nullptr;
}

// Visits points in list order and each point's characteristics in table order, passing each
// characteristic by reference.
template <typename Operation>
void TFeatureList::ForEachChar(Operation operation)
{
    for (TFeature *f : *this)
        for (TChar *c : f->Chars())
            operation(*c);
}

void TFeatureList::ClearActuals()
{
    ForEachChar([](TChar &c) { c.Actuals().Clear(); });
}

void TFeatureList::ReserveActuals(int more)
{
    TMeasIDs::Reserve(more);
    // Capacity is relative to each characteristic's current count, so values already held keep
    // their room.
    ForEachChar([more](TChar &c) { c.Actuals().Reserve(c.Actuals().Count() + more); });
}

void TFeatureList::ClearSelection()
{
    ForEachChar([](TChar &c) { c.ClearSelection(); });
}

void TFeatureList::UnselectAllMeasIDs()
{
    ForEachChar([](TChar &c) { c.Actuals().UnselectAll(); });
}

// An id that Lookup does not know leaves every selection unchanged.
void TFeatureList::SelectMeasID(const QString &MeasID)
{
    // One look-up of the id for all characteristics.
    const TMeasIDs::TRef ref = TMeasIDs::Lookup(MeasID);
    if (ref != TMeasIDs::None)
        ForEachChar([&](TChar &c) { c.Actuals().SetSelected(ref, true); });
}

void TFeatureList::UnselectMeasID(const QString &MeasID)
{
    // One look-up of the id for all characteristics.
    const TMeasIDs::TRef ref = TMeasIDs::Lookup(MeasID);
    if (ref != TMeasIDs::None)
        ForEachChar([&](TChar &c) { c.Actuals().SetSelected(ref, false); });
}

void TFeatureList::DeleteMeasID(const QString &MeasID)
{
    // Each characteristic is given the id text, so the id is resolved once per characteristic.
    ForEachChar([&](TChar &c) { c.Actuals().DeleteMeasID(MeasID); });
}

void TFeatureList::InvalidateStats()
{
    ForEachChar([](TChar &c) { c.InvalidateStats(); });
}

void TFeatureList::UpdateStats(bool ForceRefresh)
{
    // Each characteristic rebuilds only if dirty unless ForceRefresh is set.
    ForEachChar([&](TChar &c) { c.UpdateStats(ForceRefresh); });
}

// --- TCharLookup ------------------------------------------------------------------------------

size_t TCharLookup::TNameHash::operator()(QStringView name) const noexcept
{
    // FNV-1a over the UTF-16 code units.
    uint64_t hash = 14695981039346656037ull;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    // Where size_t is 32 bits the cast keeps only the low half, and the xor folds bits of the high
    // half into it.
    return size_t(hash ^ (hash >> 29));
}

// Holds a reference to the list, so the lookup must not outlive it.
TCharLookup::TCharLookup(const TFeatureList &features) : m_features(features)
{
    m_names.reserve(features.Count());
    m_byName.reserve(size_t(features.Count()));
    for (const TFeature *f : features) {
        m_names.append(f->Name()); // shares the text: the views stay valid if a point is renamed
        // Points sharing a name go into one entry in list order, keeping FindChar's first-match
        // order.
        m_byName[QStringView(m_names.back())].append(f);
    }
}

TChar *TCharLookup::FindChar(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName,
                             const QString &CharName) const
{
    if (AFeatureName.isEmpty())
        return m_features.FindChar(ASEQName, AGroup, AFeatureName, CharName); // any point: the whole list
    // Only points of exactly this name are tested; a name absent from the map gives null without a
    // scan.
    const auto named = m_byName.find(QStringView(AFeatureName));
    if (named == m_byName.end())
        return nullptr;
    // The name already matches, so only the project file and group tests of FindChar remain.
    for (const TFeature *f : named->second)
        if (InProjectAndGroup(*f, ASEQName, AGroup))
            if (TChar *c = f->Chars().Find(CharName))
                return c;
    return nullptr;
}
