#pragma once
// Sample scan profiles: the ".sgs" files a gauge writes beside a measurement for its
// scanned sections, made up for sample measurements so the profile charts and the
// scan view have something to show.
//
// A profile is the cross-section of a gap between two panels: the left panel's surface
// at height 0 and its rounded edge (red), the gap, the right panel's rounded edge and
// surface at the flush height (green), with the gauge's marks: the two edge points
// (blue squares), the gap between them (dark red), the two surface references
// (purple) and the fitted edge radii (grey circles). Gap and flush are the values of
// the point's gap and flush characteristics in the measurement.
#include "core/common/KXConst.h"
#include "core/samples/KXSampleData.h"

#include <QString>
#include <cstdint>
#include <vector>

class TFeatureList;

namespace KXSampleProfile {

// Which characteristics (in the order of KXSampleData::SampleChars) get a profile:
// those the project marks as scanned (a non-empty ScanOptions) when it marks any;
// otherwise every gap or flush characteristic (its feature or label names "gap" or
// "flush", letter case ignored).
std::vector<bool> ScannedChars(const TFeatureList &points);

// The text of a profile across a gap of `gap` with the right panel at `flush`, lines
// ended by CR LF. `seed` varies the small scanning noise on the surfaces.
QString SampleProfileText(double gap, double flush, std::uint64_t seed);

// Writes the profiles of one sample measurement into `scanDir`: one file per value of
// a scanned characteristic, named as the index names it when the measurement file
// names none (KXMeasFile::ScanFileName), holding the profile of the value's point.
// An existing file is never replaced. Returns the number of files written; raises
// EInOutError when one cannot be written.
int WriteSampleProfiles(const TKXSampleFile &file, const std::vector<TKXSampleChar> &chars,
                        const std::vector<bool> &scanned, const QString &scanDir,
                        TKXScanFileNameFormat format = sffCharId);

} // namespace KXSampleProfile
