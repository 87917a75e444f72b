#pragma once
// Keeps layout data of older program versions usable.
//
// Older Default.kxm files described the page header as a grid of three rows and
// three columns of cells (sections "Settings\Header\" and "Settings\Header\R<r>C<c>")
// instead of header objects. ConvertOldHeader turns that grid into header objects:
// data fields, their labels and a logo. The application converts whenever it opens a
// Default.kxm without section "Header", so a new, empty Default.kxm receives the
// standard header that the grid's defaults describe.
//
// Older program versions also named feature objects after their feature alone;
// PurgeStaleObjects takes such objects off a loaded page.
#include "core/common/KXLibGeometry.h"
#include "core/platform/KxTypes.h"

#include <QString>
#include <array>

namespace kx {
class TCustomIniFile;
}
class TKXGraphObjects;

namespace KXCompatibility {

inline constexpr int HeaderGridSize = 3; // rows and columns

// The old header grid: Cells[row][column], and the column widths in percent of the
// usable page width.
struct TKXOldHeaderGrid
{
    std::array<std::array<KXLib::TKXHdrCellInfo, HeaderGridSize>, HeaderGridSize> Cells;
    std::array<int, HeaderGridSize> ColumnWidths{};
};

// The page the header objects stand on.
struct TKXHeaderPage
{
    TRect PageRect;   // the renderer's page, landscape, layout units
    int Margins = 0;  // the page setup's margins, layout units
    QString LogoFile; // the setting "Logo File"
};

// True when the layout file has a section "Header", also an empty one: a user who
// deleted every header object keeps a header without objects.
bool HasHeaderSection(kx::TCustomIniFile &ini);

// The grid as the file describes it, each value missing from the file taking the
// cell's default.
TKXOldHeaderGrid ReadOldHeaderGrid(kx::TCustomIniFile &ini);

// Reads the grid from `ini` and creates its header objects in `objects`, each of
// scope 2 (section "Header" of the container's Default.kxm), owned by the
// container's project and stored at once; Default.kxm is written once. Rows 0 and 1
// are converted, row 2 is not. Column widths that are negative or add up to more
// than the page give no object beyond the right margin. The caller converts only a
// file without header (HasHeaderSection): existing header objects are not looked at.
void ConvertOldHeader(TKXGraphObjects &objects, const TKXHeaderPage &page, kx::TCustomIniFile &ini);

// For a feature layout: removes from the container every object of that type whose
// name holds no "|" (an older name after the feature alone). Their keys stay in the
// layout file. Nothing for other layouts.
void PurgeStaleObjects(int layout, TKXGraphObjects &objects);

} // namespace KXCompatibility
