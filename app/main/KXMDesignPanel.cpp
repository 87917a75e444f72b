/*
 * Builds the design panel's column. The top block holds a title and a two-column grid of checkable
 * new-object buttons, one for each kind in KXObjectEditing::ObjTypes that names a button; the
 * properties frame is inserted below it later. Buttons are found again by their object names, so
 * Bind, ShowNewObj and Translate reach only the buttons the constructor made. Bind stores the
 * context and the editor and wires each button to the editor's toggle. PropsFrame builds the frame
 * on its first call with the stored context and routes the frame's callbacks to the stored editor,
 * so Bind has to run first.
 */
#include "app/main/KXMDesignPanel.h"

#include "app/editors/KXObjectEditing.h"
#include "app/editors/KXObjectProps.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMPageEditor.h"
#include "core/common/ZelLang.h"

#include <QGridLayout>
#include <QLabel>

using namespace KXMControls;

namespace {

constexpr KXMCaptions::TCaptionRow Captions[] = {
    {"PnlObjectsTitle", ZelLang::txtObjects, false, KXMCaptions::ckCaption},
};

// The panel's button that makes objects of the row's kind; none for a kind not made
// by hand.
QToolButton *NewObjButton(const QObject &panel, const TKXObjTypeEditing &row)
{
    // A row without a button name gives null without searching; otherwise the button is looked up
    // by that name among the panel's descendants.
    return row.NewObjButton ? panel.findChild<QToolButton *>(QLatin1String(row.NewObjButton)) : nullptr;
}

} // namespace

TKXMDesignPanel::TKXMDesignPanel(QWidget *parent) : QWidget(parent)
{
    // As wide as its buttons and the properties frame need, at least 200 pixels.
    setObjectName(QStringLiteral("PnlDesign"));
    // Lets a style sheet paint the panel's background.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = Column(this);
    auto *objects = Named<QWidget>("PnlObjects", this);
    auto *objectsLayout = Column(objects, 0, 0);
    auto *title = Named<QLabel>("PnlObjectsTitle", objects);
    title->setContentsMargins(8, 4, 8, 4);
    objectsLayout->addWidget(title);
    auto *buttons = new QWidget(objects);
    // Two captioned buttons a row: the captions stay readable in the panel's width.
    auto *grid = new QGridLayout(buttons);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(2);
    // Only kinds that have a button advance cell: cell / 2 is the grid row and cell % 2 the
    // column. For example, the fifth button (cell 4) lands in row 2, column 0.
    int cell = 0;
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        if (!row.NewObjButton)
            continue;
        QToolButton *button = ToolRowButton(row.NewObjButton, QString(), buttons, true, QString::fromUtf8(row.Icon));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(button, cell / 2, cell % 2);
        ++cell;
    }
    objectsLayout->addWidget(buttons);
    // The fixed 200-pixel spacer keeps the objects block at least that wide.
    objectsLayout->addSpacerItem(new QSpacerItem(200, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(objects);
    layout->addStretch(1);
    // The panel starts hidden.
    hide();
}

void TKXMDesignPanel::Bind(const TKXObjectPropsContext &context, TKXMPageEditor &editor)
{
    m_context = context;
    m_editor = &editor;
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        QToolButton *button = NewObjButton(*this, row);
        if (!button)
            continue;
        // The type is copied into each lambda by value, so every button keeps its own kind.
        const TObjType type = row.Type;
        connect(button, &QToolButton::clicked, this, [this, type] {
            m_editor->ToggleNewObj(type);
            ShowNewObj(m_editor->NewObj()); // one button down at most
        });
    }
}

TKXObjectPropsFrame *TKXMDesignPanel::PropsFrame()
{
    if (!m_propsFrame) {
        m_propsFrame = new TKXObjectPropsFrame(this, m_context);
        if (auto *column = qobject_cast<QBoxLayout *>(layout())) {
            // Index 1 puts the frame right after the objects block and ahead of the trailing
            // stretch, with a stretch factor of 1.
            column->insertWidget(1, m_propsFrame, 1);
            column->setStretch(column->count() - 1, 0); // the frame takes the height below the buttons
        }
        m_propsFrame->OnPropsChanged = [this](QObject *) { m_editor->PropsFrameChanged(); };
        m_propsFrame->OnScopeChanged = [this](QObject *, uint32_t scope) { m_editor->PropsFrameScopeChanged(scope); };
        m_propsFrame->OnDeleteObject = [this](QObject *) { m_editor->PropsFrameDeleteObject(); };
        m_propsFrame->OnHide = [this](QObject *) { m_editor->PropsFrameHide(); };
    }
    return m_propsFrame;
}

void TKXMDesignPanel::UpdateProps()
{
    if (m_propsFrame)
        m_propsFrame->UpdateControls();
}

void TKXMDesignPanel::ShowNewObj(TObjType type)
{
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes())
        if (QToolButton *button = NewObjButton(*this, row))
            button->setChecked(type == row.Type);
}

void TKXMDesignPanel::Translate()
{
    KXMCaptions::Apply(*this, Captions);
    // A new-object button has the caption of its kind, as hint too.
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes())
        if (QToolButton *button = NewObjButton(*this, row)) {
            // The text returned for the kind is used directly as both caption and tooltip.
            const QString caption = KXGraphObjects::ObjTypeLangId(row.Type);
            button->setText(caption);
            button->setToolTip(caption);
        }
    // A frame that has not been made yet has nothing to translate.
    if (m_propsFrame)
        m_propsFrame->TranslateForm();
}

void TKXMDesignPanel::KeepWidth()
{
    // While the panel is hidden the kept width stays unchanged, so a hidden panel's width never
    // replaces the one the user gave it.
    if (isVisible())
        m_keptWidth = width();
}
