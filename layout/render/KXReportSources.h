#pragma once
// What the renderer hands the objects of a page that read the measurement index:
// one shared view of the index's records (tables and trend charts walk it on every
// paint) and, built on it, the newest selected measurement that profile charts show.
#include "layout/objects/KXMeasIndexView.h"
#include "layout/objects/KXProfileChart.h"

namespace KXReport {

// The newest selected measurement of an index view.
class TKXIndexScanSource final : public TKXScanSource
{
public:
    // `view` is not owned and must outlive the source.
    explicit TKXIndexScanSource(const TKXMeasIndexView &view) : m_view(view) {}

    std::optional<QString> NewestSelectedMeasID() const override
    {
        for (const TKXMeasIndexView::TRecord &record : m_view.Records())
            if (record.Selected)
                return record.MeasID;
        return std::nullopt;
    }

private:
    const TKXMeasIndexView &m_view;
};

} // namespace KXReport
