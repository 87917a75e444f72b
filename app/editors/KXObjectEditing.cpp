/*
 * Holds the page editor's table of layout object kinds and finds the row whose properties block
 * edits a given object class. CreateBlock gives each block class one plain function, so a row
 * stores a pointer to it. PropsBlockRow matches through each row's registered class info.
 */
#include "app/editors/KXObjectEditing.h"

#include "app/editors/KXObjectPropsBlocks.h"

namespace {

template <class TBlock>
TKXObjectPropsBlock *CreateBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent)
{
    return new TBlock(host, panelWidth, parent);
}

} // namespace

namespace KXObjectEditing {

std::span<const TKXObjTypeEditing> ObjTypes()
{
    static constexpr TKXObjTypeEditing Types[] = {
        {otFrame, "BtnObj_Frame", "", nullptr},
        {otTextField, "BtnObj_TextField", "", nullptr},
        {otDataField, "BtnObj_DataField", "", nullptr},
        {otImage, "BtnObj_Image", "", nullptr},
        {otPareto, "BtnObj_Pareto", "", &CreateBlock<TKXParetoPropsBlock>},
        {otKPIObject, "BtnObj_KPI", "", &CreateBlock<TKXKPIBoxPropsBlock>},
        {otLineCycleChart, "BtnObj_LineCycleChart", "", &CreateBlock<TKXLineCycleChartPropsBlock>},
        {otShiftTable, "BtnObj_ShiftTable", "", &CreateBlock<TKXShiftTablePropsBlock>},
    };
    return Types;
}

const TKXObjTypeEditing *PropsBlockRow(TKXCustomObjClass objClass)
{
    // A null class, such as when nothing is selected, has no block.
    if (!objClass)
        return nullptr;
    // Rows are tried in table order and the first match wins. Rows without CreatePropsBlock, or
    // whose type registered no class, are skipped.
    for (const TKXObjTypeEditing &row : ObjTypes()) {
        const KXGraphObjects::TKXObjTypeInfo *info = KXGraphObjects::ObjTypeInfo(row.Type);
        if (row.CreatePropsBlock && info && info->Class && objClass->InheritsFrom(info->Class))
            return &row;
    }
    return nullptr;
}

} // namespace KXObjectEditing
