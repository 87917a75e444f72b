#pragma once
// The properties panel of the page editor: shows the properties of the layout
// objects selected on the page (text, data field, picture, font, alignment, borders,
// fill and transparency, size, connector line position, scope) and the block of
// controls of their own that the kind of the selection has (Pareto charts, KPI boxes,
// line-cycle charts, shift tables; see KXObjectEditing). A change applies at once to every selected object, in selection order,
// and is announced through OnPropsChanged; the main window stores and repaints.
// Deleting and changing the scope are the main window's, through OnDeleteObject
// and OnScopeChanged.
//
// UpdateControls is the only code that fills the controls; while it runs no
// handler applies anything. Each type block is made the first time a selection
// needs it and kept; only the block shown is inside the frame, so a control's name
// finds the control on screen.
#include "app/editors/KXObjectPropsBlocks.h"
#include "core/platform/KxTypes.h"
#include "layout/objects/KXGraphObjects.h"

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;
class TKXGraphObjects;
class TKXReport;
struct TKXObjTypeEditing;

using TKXObjectScopeChangedEvent = std::function<void(QObject *Sender, uint32_t AScope)>;
using TKXPropsNotifyEvent = std::function<void(QObject *Sender)>;

namespace KXObjectProps {
// The percentage the transparency edit shows for a slider position 0..255, and the
// position a typed percentage gives (clamped to 0..255).
int TransparencyPercent(int position);
int TransparencyPosition(int percent);
// The colour of the scope line: grey for mixed scopes ($FFFF), the selection colour
// when not project specific, orange for project and page, red for project only.
TColor ScopeColor(uint32_t scope);
// The scope the two switches give.
uint32_t ScopeOfSwitches(bool allProjects, bool allPages);
// A memo's line breaks as layout texts carry them (CR LF), and back for display.
QString ToStoredLineBreaks(const QString &text);
QString ToMemoLineBreaks(const QString &text);
} // namespace KXObjectProps

class TKXObjectPropsFrame : public QWidget, private TKXPropsBlockHost
{
    Q_OBJECT

public:
    // The frame inside `parentPanel`, filling it, working on the context's renderer.
    static TKXObjectPropsFrame *CreateObjectPropsFrame(QWidget *owner, QWidget *parentPanel,
                                                       const TKXObjectPropsContext &context);
    TKXObjectPropsFrame(QWidget *parent, const TKXObjectPropsContext &context);
    ~TKXObjectPropsFrame() override;

    void UpdateControls();
    void TranslateForm();
    // Hides a visible frame and raises OnHide.
    void Hide();

    // Left 1, top 2, right 4, bottom 8.
    uint32_t BorderFlag() const;
    void SetBorderFlag(uint32_t flags);
    // The fill colour shown, ARGB: alpha = 255 - transparency.
    TAlphaColor BrushColor() const;
    void SetBrushColor(TAlphaColor color);
    // Width and height in layout units from the edits (mm or inches).
    TSize ObjSize() const;
    void SetObjSize(TSize size);
    // 0 metric, 1 U.S.: read from the locale when created; tests may set it.
    uint8_t MeasUnits() const { return m_measUnits; }
    void SetMeasUnits(uint8_t units);
    bool Updating() const override { return m_updating; }

    TKXObjectScopeChangedEvent OnScopeChanged;
    TKXPropsNotifyEvent OnDeleteObject;
    TKXPropsNotifyEvent OnHide;
    TKXPropsNotifyEvent OnPropsChanged;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the type blocks use.
    QString CommonFieldValue(TObjField field) const override { return commonFieldValue(field); }
    void ApplyToSelection(QObject *sender, const std::function<void(TKXCustomObj *)> &change) override
    {
        apply(sender, change);
    }
    QScopedValueRollback<bool> UpdatingGuard() override { return QScopedValueRollback<bool>(m_updating, true); }
    const TKXObjectPropsContext &Context() const override { return m_context; }

    TKXGraphObjects *objects() const;
    std::vector<TKXCustomObj *> selection() const;
    // The text of `field` when every selected object has the same, else empty.
    QString commonFieldValue(TObjField field) const;
    // Runs `change` on every selected object, then OnPropsChanged; nothing while the
    // controls are being filled.
    void apply(QObject *sender, const std::function<void(TKXCustomObj *)> &change);
    void propsChanged(QObject *sender);

    void createControls();
    QWidget *createPanel(const char *name);
    void showScope();
    // The scope switches' captions name the state each is in.
    void showScopeCaptions();
    void showFillColor(const QColor &colour);
    void showFontColor(const QColor &colour);
    // Shows the block of the selection's kind, made when first needed, in PnlCustom.
    void updateCustomPanel();
    TKXObjectPropsBlock *propsBlock(const TKXObjTypeEditing &row);
    void showBlock(TKXObjectPropsBlock *block);
    // The frame's least width: what its controls need.
    void fitWidth();
    void updateSizeUnits();

    // Handlers.
    void memoTextChanged();
    void fieldChanged(int index);
    void dataViewClicked(int view);
    void hAlignClicked(int align);
    void vAlignClicked(int align);
    void fontNameChanged(int index);
    void fontSizeChanged();
    void fontStyleClicked();
    void fontColorClicked();
    void fillColorClicked();
    void transparencyMoved(int position);
    void transparencyEdited();
    void borderClicked(int side);
    void penWidthChanged();
    void linePosClicked(int linePos);
    void sizeEdited(bool width);
    void selectFileClicked();
    void scopeSwitchClicked();

    TKXObjectPropsContext m_context;
    uint8_t m_measUnits = 0;
    bool m_updating = false;
    bool m_frameLeft = false;
    bool m_frameTop = false;
    bool m_frameRight = false;
    bool m_frameBottom = false;
    TKXCustomObjClass m_currentObjClass = nullptr;
    QColor m_fillColor = Qt::white;
    QColor m_fontColor = Qt::black;
    // The type blocks made so far; the one shown sits in PnlCustom, the others in no
    // widget (the frame frees them).
    std::map<const TKXObjTypeEditing *, TKXObjectPropsBlock *> m_blocks;
    TKXObjectPropsBlock *m_shownBlock = nullptr;
    // The language the frame's width was measured in; none yet at first.
    std::optional<ZelLang::TLanguageCode> m_fittedLanguage;

    QLabel *PnlTitle = nullptr;
    QToolButton *DeleteObjBtn = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QVBoxLayout *m_panels = nullptr;
    QWidget *PnlObj = nullptr;
    QLabel *LSection = nullptr;
    QLabel *LName = nullptr;
    QWidget *PnlTextField = nullptr;
    QPlainTextEdit *MemoText = nullptr;
    QWidget *PnlDataField = nullptr;
    QLabel *LField = nullptr;
    QComboBox *ComboField = nullptr;
    QRadioButton *RadioRecentMeas = nullptr;
    QRadioButton *RadioAllMeas = nullptr;
    QRadioButton *RadioFilter = nullptr;
    QWidget *PnlCustom = nullptr;
    QWidget *PnlImage = nullptr;
    QLabel *LFileName = nullptr;
    QToolButton *BtnSelectFile = nullptr;
    QWidget *PnlFont = nullptr;
    QLabel *LFontName = nullptr;
    QComboBox *ComboFont = nullptr;
    QComboBox *ComboFontSize = nullptr;
    QToolButton *BtnBold = nullptr;
    QToolButton *BtnItalic = nullptr;
    QToolButton *BtnUnderline = nullptr;
    QToolButton *BtnFontColor = nullptr;
    QWidget *PnlAlignment = nullptr;
    QLabel *LAlign = nullptr;
    QButtonGroup *HAlignGroup = nullptr;
    QButtonGroup *VAlignGroup = nullptr;
    QWidget *PnlBorders = nullptr;
    QLabel *LBorders = nullptr;
    QToolButton *BtnFrame[4] = {};
    QComboBox *ComboPenWidth = nullptr;
    QWidget *PnlBrush = nullptr;
    QLabel *LFill = nullptr;
    QToolButton *BtnFillColor = nullptr;
    QLabel *LTransparency = nullptr;
    QSlider *TrackTransparency = nullptr;
    QLineEdit *EditTransparency = nullptr;
    QWidget *PnlSize = nullptr;
    QLabel *LWidth = nullptr;
    QLabel *LHeight = nullptr;
    QLineEdit *EditWidth = nullptr;
    QLineEdit *EditHeight = nullptr;
    QLabel *LWidthUnit = nullptr;
    QLabel *LHeightUnit = nullptr;
    QWidget *PnlLine = nullptr;
    QLabel *LLinePos = nullptr;
    QButtonGroup *LinePosGroup = nullptr;
    QWidget *PnlBottom = nullptr;
    QLabel *LScope = nullptr;
    QCheckBox *SwitchAllProjects = nullptr;
    QCheckBox *SwitchAllPages = nullptr;
    QFrame *ScopeLine = nullptr;
};
