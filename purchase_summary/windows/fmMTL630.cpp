#include "purchase_summary/windows/fmMTL630.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/shutdown.h"
#include "app/windows/form_positions.h"
#include "business/lookups.h"
#include "dates/dates.h"
#include "dates/windows/frmFgDate.h"
#include "db/catalogue.h"
#include "db/connect.h"
#include "db/literals.h"
#include "db/windows/rights_buttons.h"
#include "platform/core/dialogs.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "platform/document/twips.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/detail_run.h"
#include "purchase_summary/field_checks.h"
#include "purchase_summary/last_criteria.h"
#include "purchase_summary/query_run.h"
#include "report/windows/frmPrint.h"
#include "ui/windows/fields.h"
#include "ui/windows/frmCode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The pick lists name a store by short name and department joined in the
// dialect's way (a NULL department gives the short name alone). The two
// differ by one blank as other programs of the suite expect.
QString storeSql1() {
    return QStringLiteral("Select CompNo, ") +
           sqlConcat({QStringLiteral("CompSName"), QStringLiteral("Deptno")}) +
           QStringLiteral("  From Corp  order by compno ");
}
QString storeSql2() {
    return QStringLiteral("Select CompNo, ") +
           sqlConcat({QStringLiteral("CompSName"), QStringLiteral("Deptno")}) +
           QStringLiteral(" From Corp  order by compno ");
}
const QString kSuppSql =
    QStringLiteral("Select SuppNo , SuppName from  Supp ") + QStringLiteral(" Order by SuppNO ");
const QString kAskExit = QStringLiteral("確定要離開嗎?");
const QString kQueryRunning = QStringLiteral("查詢中…");

const QString kKeyHelp = QStringLiteral("Enter / ↓  下一欄　　↑  上一欄\n"
                                        "F8 / 雙擊  部門、廠商挑選清單；日期欄開月曆\n"
                                        "F4  日期欄：本月、上月、本年、去年\n"
                                        "Alt+1 / Alt+2  查詢 / 瀏覽　　Alt+P  列印　　Alt+Z  結束\n"
                                        "瀏覽：Enter / 雙擊  進貨明細（Esc 回到該列）\n"
                                        "瀏覽：Ctrl+F 尋找，F3 / Enter 找下一個，Esc 關閉尋找\n"
                                        "瀏覽：Shift+方向鍵 選取範圍，Ctrl+C 複製（可貼到試算表）\n"
                                        "查詢中：Esc / 取消  停止查詢");

// The quick periods of F4: first and last day.
struct Period {
    QString caption;
    QDate first;
    QDate last;
};
QList<Period> quickPeriods(const QDate& today) {
    const QDate month(today.year(), today.month(), 1);
    const QDate lastMonth = month.addMonths(-1);
    return {{QStringLiteral("本月"), month, month.addMonths(1).addDays(-1)},
            {QStringLiteral("上月"), lastMonth, month.addDays(-1)},
            {QStringLiteral("本年"), QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)},
            {QStringLiteral("去年"), QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31)}};
}

const QColor kWindowBack(251, 240, 225);
const QColor kHeadText(192, 0, 192);
const QColor kPrintBack(248, 225, 192);

QString version() {
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(MTL630_VERSION) : v;
}

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips::toPx(left, top, width, height));
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
              int height, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(align);
    place(l, left, top, width, height);
    return l;
}

// accessibleName: what a screen reader calls the field (its row label and
// side, since the fields themselves carry no label).
QLineEdit* field(QWidget* parent, const QString& name, int left, int top, int width,
                 const QString& accessibleName) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessibleName);
    place(e, left, top, width, 360);
    return e;
}

// The designed size of the window; the layout grows from it.
constexpr int kFormWidth = 10875;
constexpr int kFormHeight = 7800;

QFont fontOf(const QString& family, double points, bool bold = false) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

fmMTL630::fmMTL630(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmMTL630"));
    build();
}

void fmMTL630::build() {
    setWindowTitle(QStringLiteral("fmMTL630"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowBack);
    setPalette(pal);
    setFont(fontOf(QStringLiteral("新細明體"), 12));
    resize(twips::toPxX(kFormWidth), twips::toPxY(kFormHeight));

    elaHead = new Panel(this);
    elaHead->setObjectName(QStringLiteral("elaHead"));
    place(elaHead, 0, 0, 10875, 495);
    lblHead[0] =
        label(elaHead, QStringLiteral("lblHead0"), program::id(), 90, 120, 1845, 330, Qt::AlignCenter);
    lblHead[0]->setFont(fontOf(QStringLiteral("Times New Roman"), 15.75));
    lblHead[1] = label(elaHead, QStringLiteral("lblHead1"), QStringLiteral("廠商進貨總表(依廠商別)"), 2640,
                       30, 5535, 405, Qt::AlignCenter);
    lblHead[1]->setFont(fontOf(QStringLiteral("MS Sans Serif"), 18));
    lblHead[2] = label(elaHead, QStringLiteral("lblHead2"), QStringLiteral("2000/00/00"), 8610, 120, 2190,
                       330, Qt::AlignLeft | Qt::AlignVCenter);
    lblHead[2]->setFont(fontOf(QStringLiteral("Times New Roman"), 15.75));
    for (int i = 0; i < 3; ++i) {
        lblHead[i]->setProperty("index", i);
        QPalette p = lblHead[i]->palette();
        p.setColor(QPalette::WindowText, kHeadText);
        lblHead[i]->setPalette(p);
    }

    tabPage = new TabControl(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    place(tabPage, 240, 600, 10425, 6615);
    vsElastic1 = new QWidget;
    vsElastic1->setObjectName(QStringLiteral("vsElastic1"));
    vsElastic2 = new QWidget;
    vsElastic2->setObjectName(QStringLiteral("vsElastic2"));
    tabPage->addTab(vsElastic1, QStringLiteral("查詢&1"));
    tabPage->addTab(vsElastic2, QStringLiteral("瀏覽&2"));

    fraMain = new QFrame(vsElastic1);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    fraMain->setFrameShape(QFrame::Box);
    fraMain->setFont(fontOf(QStringLiteral("MS Sans Serif"), 9.75));
    place(fraMain, 270, 360, 9825, 5205);

    const auto rowLabel = [&](const QString& name, const QString& text, int top) {
        return label(fraMain, name, text, 480, top, 1260, 360, Qt::AlignRight | Qt::AlignVCenter);
    };
    rowLabel(QStringLiteral("Label3"), QStringLiteral("列印期間"), 660);
    txtDateB = field(fraMain, QStringLiteral("txtDateB"), 1890, 660, 1350, QStringLiteral("列印期間起"));
    label(fraMain, QStringLiteral("Label4"), QStringLiteral("-至-"), 3330, 660, 600, 360, Qt::AlignCenter);
    txtDateE = field(fraMain, QStringLiteral("txtDateE"), 3930, 660, 1350, QStringLiteral("列印期間迄"));

    rowLabel(QStringLiteral("Label2"), QStringLiteral(" 部門別"), 1230);
    txtGLCOM1 = field(fraMain, QStringLiteral("txtGLCOM1"), 1890, 1230, 1050, QStringLiteral("部門別起"));
    txtGLComName1 =
        field(fraMain, QStringLiteral("txtGLComName1"), 2970, 1230, 2400, QStringLiteral("部門別起名稱"));
    label(fraMain, QStringLiteral("Label1"), QStringLiteral("-至-"), 5400, 1230, 500, 360, Qt::AlignCenter);
    txtGLCOM2 = field(fraMain, QStringLiteral("txtGLCOM2"), 5910, 1230, 1050, QStringLiteral("部門別迄"));
    txtGLComName2 =
        field(fraMain, QStringLiteral("txtGLComName2"), 6990, 1230, 2400, QStringLiteral("部門別迄名稱"));

    rowLabel(QStringLiteral("Label5"), QStringLiteral(" 廠商別"), 1800);
    txtSuppNo1 = field(fraMain, QStringLiteral("txtSuppNo1"), 1890, 1800, 1050, QStringLiteral("廠商別起"));
    txtSuppName1 =
        field(fraMain, QStringLiteral("txtSuppName1"), 2970, 1800, 2400, QStringLiteral("廠商別起名稱"));
    label(fraMain, QStringLiteral("Label6"), QStringLiteral("-至-"), 5400, 1800, 500, 360, Qt::AlignCenter);
    txtSuppNo2 = field(fraMain, QStringLiteral("txtSuppNo2"), 5910, 1800, 1050, QStringLiteral("廠商別迄"));
    txtSuppName2 =
        field(fraMain, QStringLiteral("txtSuppName2"), 6990, 1800, 2400, QStringLiteral("廠商別迄名稱"));

    cmdPrint = new QPushButton(QStringLiteral("&P 列印"), fraMain);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    place(cmdPrint, 6540, 4230, 2835, 720);
    cmdPrint->setStyleSheet(QStringLiteral("background-color: %1").arg(kPrintBack.name()));
    // The rights check hides it for a group without the print right.
    nameRightsButton(cmdPrint, kRightsPrint);

    fgList = new Grid(vsElastic2);
    fgList->setObjectName(QStringLiteral("fgList"));
    place(fgList, 210, 90, 10065, 5295);
    fgList->setAccessibleName(QStringLiteral("瀏覽"));
    // the supplier and item names give up room so that the codes and numbers
    // stay in view, and take what a wider window adds
    fgList->setStretchCols({1, 4});
    Label7 = label(vsElastic2, QStringLiteral("Label7"), QStringLiteral("總金額"), 5610, 5625, 945, 285,
                   Qt::AlignRight | Qt::AlignVCenter);
    txtTotalAmt =
        field(vsElastic2, QStringLiteral("txtTotalAmt"), 6660, 5550, 3345, QStringLiteral("總金額"));
    txtTotalAmt->resize(txtTotalAmt->width(), twips::toPxY(435));
    txtTotalAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtTotalAmt->setReadOnly(true);

    elaSBar = new Panel(this);
    elaSBar->setObjectName(QStringLiteral("elaSBar"));
    place(elaSBar, 0, 7245, 10875, 555);
    lblMode = label(elaSBar, QStringLiteral("lblMode"), QStringLiteral("作業模式"), 105, 105, 1350, 360);
    elaMsg = new Panel(elaSBar);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setAccessibleName(QStringLiteral("訊息"));
    place(elaMsg, 1575, 105, 6315, 360);
    lblStatus = label(elaSBar, QStringLiteral("lblStatus"), QStringLiteral("連線狀態"), 7980, 195, 1560, 330);
    cmdExit = new QPushButton(QStringLiteral("&Z結束"), elaSBar);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    place(cmdExit, 9570, 60, 1170, 450);
    // in the connection state's place while a query runs
    cmdCancel = new QPushButton(QStringLiteral("取消"), elaSBar);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAccessibleName(QStringLiteral("取消查詢"));
    cmdCancel->setToolTip(QStringLiteral("停止查詢 (Esc)"));
    place(cmdCancel, 7980, 60, 1500, 450);
    cmdCancel->hide();

    pupFGMenu = new QMenu(this);
    pupFGMenu->setObjectName(QStringLiteral("pupFGMenu"));
    pupFGMenu->addAction(QStringLiteral("重設瀏覽視窗"))->setObjectName(QStringLiteral("mnuFGReset"));

    // Tab order: the typed fields and their name fields, then the print button.
    const QList<QWidget*> order{txtDateB,   txtDateE,     txtGLCOM1,  txtGLComName1, txtGLCOM2, txtGLComName2,
                                txtSuppNo1, txtSuppName1, txtSuppNo2, txtSuppName2,  cmdPrint};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QLineEdit* name : {txtGLComName1, txtGLComName2, txtSuppName1, txtSuppName2})
        name->setFocusPolicy(Qt::ClickFocus);
    txtTotalAmt->setFocusPolicy(Qt::StrongFocus);

    for (QLineEdit* typed : {txtDateB, txtDateE, txtGLCOM1, txtGLCOM2, txtSuppNo1, txtSuppNo2})
        typed->installEventFilter(this);
    vsElastic2->installEventFilter(this);
    setMinimumSize(twips::toPxX(10300), twips::toPxY(7200));

    queryRun_ = new PurchaseQueryRun(this);
    connect(queryRun_, &PurchaseQueryRun::progress, this,
            [this](int read, int of) { queryRun_Progress(read, of); });
    detailRun_ = new PurchaseDetailRun(this);
    connect(detailRun_, &PurchaseDetailRun::progress, this, [this](int lines) { detailRun_Progress(lines); });
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setObjectName(QStringLiteral("cancelKey"));
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, this, [this] { cmdCancel_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(elaMsg, &Panel::clicked, this, [this] { elaMsg_Click(); });
    connect(tabPage, &TabControl::switching, this,
            [this](int o, int n, bool* cancel) { tabPage_Switch(o, n, *cancel); });

    // The print button's access key, from the result tab where the button is
    // hidden with its page; on the query tab the button's own key serves (two
    // keys at once would cancel each other).
    auto* printKey = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_P)), this);
    printKey->setObjectName(QStringLiteral("printKey"));
    printKey->setEnabled(false);
    connect(tabPage, &QTabWidget::currentChanged, printKey,
            [this, printKey](int index) { printKey->setEnabled(tabPage->widget(index) != vsElastic1); });
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("helpKey"));
    connect(helpKey, &QShortcut::activated, this, [this] { showKeyHelp(); });

    connect(fgList, &Grid::dblClick, this, [this] { fgList_DblClick(); });
    connect(fgList, &Grid::keyDown, this, [this](QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return;
        key->accept();
        // after the key, so that the window does not open inside its event
        QMetaObject::invokeMethod(
            this, [this] { fgList_DblClick(); }, Qt::QueuedConnection);
    });

    periodMenu_ = new QMenu(this);
    periodMenu_->setObjectName(QStringLiteral("periodMenu"));
    periodMenu_->setAccessibleName(QStringLiteral("期間"));

    connect(printKey, &QShortcut::activated, this, [this] {
        // a group without the print right has the button hidden
        if (!cmdPrint->isHidden() && cmdPrint->isEnabled()) cmdPrint_Click();
    });
}

// The criteria band keeps its designed layout; the bands, the tab control
// and the result grid take the window's width and height beyond the designed
// size.
void fmMTL630::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int bar = twips::toPxY(555);
    elaHead->setGeometry(0, 0, w, twips::toPxY(495));
    tabPage->setGeometry(twips::toPxX(240), twips::toPxY(600), std::max(0, w - twips::toPxX(240 + 210)),
                         std::max(0, h - twips::toPxY(600 + 30) - bar));
    elaSBar->setGeometry(0, h - bar, w, bar);
    // the status label and the exit button keep their distance from the right edge
    const int right = w - twips::toPxX(kFormWidth);
    cmdExit->move(twips::toPxX(9570) + right, twips::toPxY(60));
    lblStatus->move(twips::toPxX(7980) + right, twips::toPxY(195));
    cmdCancel->move(twips::toPxX(7980) + right, twips::toPxY(60));
    elaMsg->resize(std::max(0, twips::toPxX(6315) + right), elaMsg->height());
}

void fmMTL630::layoutResult() {
    const int w = vsElastic2->width();
    const int h = vsElastic2->height();
    fgList->setGeometry(twips::toPxX(210), twips::toPxY(90), std::max(0, w - twips::toPxX(210 + 60)),
                        std::max(0, h - twips::toPxY(90 + 810)));
    txtTotalAmt->move(w - twips::toPxX(330 + 3345), h - twips::toPxY(645));
    Label7->move(w - twips::toPxX(3780 + 945), h - twips::toPxY(570));
}

void fmMTL630::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void fmMTL630::InitForm() {
    try {
        const QFileInfo exe(program::executablePath());
        if (exe.isFile())
            lblHead[0]->setToolTip(QStringLiteral("檔案日期:") + dateTimeDisp(exe.lastModified()));
        lblHead[1]->setToolTip(QStringLiteral("V") + version());
        lblHead[2]->setText(DBDateDisp(program::Now().date()));
        lblStatus->setText(gvUserID);
        lblStatus->setToolTip(gCnn && gCnn->isOpen()
                                  ? sql::maskPasswords(gCnn->property(QStringLiteral("Data Source")))
                                  : QString());
        lblMode->clear();
        elaMsg->setCaption(QStringLiteral("V.") + version());
        show();
        repaint();
    } catch (...) {
        WriteErr(QStringLiteral("InitForm"));
    }
}

void fmMTL630::Form_Load() {
    try {
        InitForm();
        const QDate today = program::Now().date();
        txtDateB->setText(DBDateDisp(QDate(today.year(), today.month(), 1)));
        txtDateE->setText(DBDateDisp(today));
        restoreCriteria();
        prepareResultGrid(fgList->table());
        SetEditMode(controlsOf(this));
        // the total has a tab stop, which makes it an input field to the
        // mode above; it only shows the query's result
        SetViewMode({txtTotalAmt});
        // where the user left it last time, as large as then and maximised if
        // it was; the designed place only the first time or when that place
        // is on no screen now
        if (!restoreFormPlace(program::id(), *this)) FormBottomRight(this);
        // the lowest tab stop: the user can type the first date at once
        txtDateB->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        WriteErr(QStringLiteral("Form_Load"));
    }
}

bool fmMTL630::isTyped(QObject* o) const {
    return o == txtDateB || o == txtDateE || o == txtGLCOM1 || o == txtGLCOM2 || o == txtSuppNo1 ||
           o == txtSuppNo2;
}

void fmMTL630::dblClick(QLineEdit* f) {
    if (f == txtDateB)
        txtDateB_DblClick();
    else if (f == txtDateE)
        txtDateE_DblClick();
    else if (f == txtGLCOM1)
        txtGLCOM1_DblClick();
    else if (f == txtGLCOM2)
        txtGLCOM2_DblClick();
    else if (f == txtSuppNo1)
        txtSuppNo1_DblClick();
    else if (f == txtSuppNo2)
        txtSuppNo2_DblClick();
}

bool fmMTL630::validateField(QLineEdit* f) {
    bool cancel = false;
    refused_ = nullptr;
    if (f == txtDateB)
        txtDateB_Validate(cancel);
    else if (f == txtDateE)
        txtDateE_Validate(cancel);
    else if (f == txtGLCOM1)
        txtGLCOM1_Validate(cancel);
    else if (f == txtGLCOM2)
        txtGLCOM2_Validate(cancel);
    else if (f == txtSuppNo1)
        txtSuppNo1_Validate(cancel);
    else if (f == txtSuppNo2)
        txtSuppNo2_Validate(cancel);
    if (refused_) refusedText_ = refused_->text();
    return !cancel;
}

bool fmMTL630::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vsElastic2 && event->type() == QEvent::Resize) layoutResult();
    if (!isTyped(watched)) return QWidget::eventFilter(watched, event);
    auto* f = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // the click that gave the focus would undo a selection made at once
        QTimer::singleShot(0, f, [f] {
            if (f->hasFocus()) SelAllText(f);
        });
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* next = QApplication::focusWidget();
        // The exit button and the status band do not validate, nor does the
        // focus going to another window (a picker, a message box).
        if (validating_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            (next && (next == cmdExit || elaSBar->isAncestorOf(next))))
            break;
        validating_ = true;
        const bool ok = validateField(f);
        validating_ = false;
        if (!ok) f->setFocus(Qt::OtherFocusReason);
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = keyCodeOf(key);
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier &&
            (f == txtDateB || f == txtDateE)) {
            showPeriods(f);
            return true;
        }
        if (code == keycode::F8 && f != txtDateB && f != txtDateE) {
            QMetaObject::invokeMethod(
                this, [this, f] { dblClick(f); }, Qt::QueuedConnection);
            return true;
        }
        if (code == keycode::Enter || code == keycode::Down || code == keycode::Up) {
            KeyToTab(code);
            return true; // the Enter character itself is swallowed
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // after the event, so that a modal picker does not run inside it
        QMetaObject::invokeMethod(
            this, [this, f] { dblClick(f); }, Qt::QueuedConnection);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void fmMTL630::applyCheck(QLineEdit* f, QLineEdit* name, const std::function<FieldCheck()>& check,
                          bool& cancel, const QString& label) {
    try {
        const FieldCheck c = check();
        if (f->text() != c.text) f->setText(c.text);
        if (name && c.name) name->setText(*c.name);
        refused_ = c.accepted ? nullptr : f;
        if (c.accepted) {
            // this field's refusal no longer stands (another field passed
            // through on the way back to a refused one leaves its message)
            if (f == checkField_ && elaMsg->caption() == checkMessage_) elaMsg->setCaption(QString());
            if (f == checkField_) checkField_ = nullptr;
            return;
        }
        gvPrompt = c.message;
        DispElaMsg(elaMsg, gvPrompt);
        checkField_ = f;
        checkMessage_ = gvPrompt;
        if (name) f->selectAll(); // a refused number is typed over
        cancel = true;
    } catch (...) {
        WriteErr(label);
        refused_ = nullptr;
        cancel = false;
    }
}

void fmMTL630::txtDateB_Validate(bool& cancel) {
    applyCheck(
        txtDateB, nullptr, [this] { return checkDate(txtDateB->text()); }, cancel,
        QStringLiteral("txtDateB_Validate"));
}
void fmMTL630::txtDateE_Validate(bool& cancel) {
    applyCheck(
        txtDateE, nullptr, [this] { return checkDate(txtDateE->text()); }, cancel,
        QStringLiteral("txtDateE_Validate"));
}
void fmMTL630::txtGLCOM1_Validate(bool& cancel) {
    applyCheck(
        txtGLCOM1, txtGLComName1, [this] { return checkStore(txtGLCOM1->text()); }, cancel,
        QStringLiteral("txtGlCom1_Validate"));
}
void fmMTL630::txtGLCOM2_Validate(bool& cancel) {
    applyCheck(
        txtGLCOM2, txtGLComName2, [this] { return checkStore(txtGLCOM2->text()); }, cancel,
        QStringLiteral("txtGlCom2_Validate"));
}
void fmMTL630::txtSuppNo1_Validate(bool& cancel) {
    applyCheck(
        txtSuppNo1, txtSuppName1, [this] { return checkSupplier(txtSuppNo1->text()); }, cancel,
        QStringLiteral("txtSuppNo1_Validate"));
}
void fmMTL630::txtSuppNo2_Validate(bool& cancel) {
    applyCheck(
        txtSuppNo2, txtSuppName2, [this] { return checkSupplier(txtSuppNo2->text()); }, cancel,
        QStringLiteral("txtSuppNo2_Validate"));
}

bool fmMTL630::validateFocusedField() {
    auto* f = qobject_cast<QLineEdit*>(focusWidget());
    if (!f || !isTyped(f)) return true;
    // refused on leaving it a moment ago (the click that led here took the
    // focus first): the message already stands in the panel
    if (f == refused_ && f->text() == refusedText_) return false;
    validating_ = true;
    const bool ok = validateField(f);
    validating_ = false;
    if (!ok) f->setFocus(Qt::OtherFocusReason);
    return ok;
}

void fmMTL630::pickDate(QLineEdit* f) {
    try {
        frmFgDate& picker = frmFgDate::form();
        // opens on the field's date (today for a field without one), not on
        // the month picked last
        if (picker.PickDate(QVariant(DBDateSave(f->text())))) f->setText(picker.DATEPICKED);
    } catch (...) {
        // no picker: the date is typed instead, the field keeps what it had
    }
}

void fmMTL630::pick(QLineEdit* f, QLineEdit* name, const QString& sqlText, bool supplierTitles) {
    try {
        gvSQL = sqlText;
        if (supplierTitles)
            frmCode::form().ShowPick(gvSQL, f, name, QStringLiteral("廠商代碼"), QStringLiteral("廠商名稱"));
        else
            frmCode::form().ShowPick(gvSQL, f, name);
    } catch (...) {
        // the pick list reported its own failure; the field keeps what it had
    }
}

void fmMTL630::txtDateB_DblClick() {
    pickDate(txtDateB);
}
void fmMTL630::txtDateE_DblClick() {
    pickDate(txtDateE);
}
void fmMTL630::txtGLCOM1_DblClick() {
    pick(txtGLCOM1, txtGLComName1, storeSql1(), false);
}
void fmMTL630::txtGLCOM2_DblClick() {
    pick(txtGLCOM2, txtGLComName2, storeSql2(), false);
}
void fmMTL630::txtSuppNo1_DblClick() {
    pick(txtSuppNo1, txtSuppName1, kSuppSql, true);
}
void fmMTL630::txtSuppNo2_DblClick() {
    pick(txtSuppNo2, txtSuppName2, kSuppSql, true);
}

PurchaseCriteria fmMTL630::criteria() const {
    return {txtDateB->text(),  txtDateE->text(),   txtGLCOM1->text(),
            txtGLCOM2->text(), txtSuppNo1->text(), txtSuppNo2->text()};
}

ReportFields fmMTL630::fields() const {
    return {txtDateB->text(),  txtDateE->text(),      txtGLCOM1->text(),  txtGLComName1->text(),
            txtGLCOM2->text(), txtGLComName2->text(), txtSuppNo1->text(), txtSuppNo2->text()};
}

bool fmMTL630::QryData() {
    // a message of the last query or of a field does not describe this one
    elaMsg->setCaption(QString());
    checkField_ = nullptr;
    const PurchaseCriteria c = criteria();
    ranCriteria_ = c;
    GridTable& result = fgList->table();
    if (!periodGiven(c)) {
        // says why nothing runs and leaves the header
        txtTotalAmt->setText(queryData(c, result));
        return true;
    }
    result.setRows(1);
    txtTotalAmt->clear();
    queryRun_->start(c);
    setQueryRunning(true);
    queryRun_->wait();
    setQueryRunning(false);
    if (queryRun_->cancelled()) {
        // asked for, so no beep
        gvPrompt = sql::Connection::kCancelled;
        DispElaMsg(elaMsg, gvPrompt, 0);
        return false;
    }
    if (queryRun_->failure()) {
        WriteErr(QStringLiteral("fmMTL630_QryData"), *queryRun_->failure());
        return false;
    }
    const bool redraw = result.redraw();
    result.setRedraw(false);
    // cut to its header when the query started: the run is left with that
    result.swapContents(queryRun_->result());
    if (!queryRun_->total().isNull()) result.autoSize(0, result.cols() - 1);
    result.setRedraw(redraw);
    txtTotalAmt->setText(queryRun_->total());
    // the monthly summary, when the database keeps one: whether its months were read
    if (const QString how = queryPathText(queryRun_->path()); !how.isEmpty()) elaMsg->setCaption(how);
    saveCriteria();
    return true;
}

void fmMTL630::setQueryRunning(bool on) {
    if (on) {
        focusBeforeQuery_ = focusWidget();
        lblStatus->hide();
        cmdCancel->show();
        cmdCancel->raise();
        cmdCancel->setFocus(Qt::OtherFocusReason);
        elaMsg->setCaption(kQueryRunning);
    } else {
        // a message the query left stays; its progress does not
        elaMsg->setProgress(0);
        if (elaMsg->caption().startsWith(kQueryRunning)) elaMsg->setCaption(QString());
    }
    tabPage->setEnabled(!on);
    cmdExit->setEnabled(!on);
    cancelKey_->setEnabled(on);
    if (on) return;
    cmdCancel->hide();
    lblStatus->show();
    QWidget* back = std::exchange(focusBeforeQuery_, nullptr);
    if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
}

void fmMTL630::queryRun_Progress(int read, int of) {
    if (!queryRun_->running()) return; // a late notice of a query already over
    elaMsg->setCaption(kQueryRunning + QStringLiteral(" 已讀 %1 / %2 家廠商").arg(read).arg(of));
    elaMsg->setProgress(of > 0 ? read * 100 / of : 0);
}

void fmMTL630::detailRun_Progress(int lines) {
    if (!detailRun_->running()) return; // a late notice of a detail already read
    elaMsg->setCaption(kQueryRunning + QStringLiteral(" 已讀 %1 筆明細").arg(lines));
}

void fmMTL630::cmdCancel_Click() {
    if (queryRun_->running()) queryRun_->cancel();
    if (detailRun_->running()) detailRun_->cancel();
}

void fmMTL630::fgList_DblClick() {
    showDetail(fgList->row());
}

void fmMTL630::showDetail(int row) {
    try {
        // the row's kind says what it sums, whatever its texts read
        const std::optional<DetailRow> lines = detailRowOf(fgList->table(), row);
        if (!lines || queryRun_->running() || detailRun_->running()) return;
        // what the status line says of the query stays once the lines are read
        const QString said = elaMsg->caption();
        detailRun_->start(ranCriteria_, *lines);
        setQueryRunning(true);
        detailRun_->wait();
        setQueryRunning(false);
        if (detailRun_->cancelled()) {
            // asked for, so no beep
            gvPrompt = sql::Connection::kCancelled;
            DispElaMsg(elaMsg, gvPrompt, 0);
            return;
        }
        if (detailRun_->failure()) {
            WriteErr(QStringLiteral("fmMTL630_showDetail"), *detailRun_->failure());
            return;
        }
        elaMsg->setCaption(said);
        if (!detailWindow_) {
            detailWindow_ = new fmDetail(this);
            // back to the row the detail was opened from
            connect(detailWindow_, &QDialog::finished, this,
                    [this] { fgList->setFocus(Qt::OtherFocusReason); });
        }
        detailWindow_->showLines(*lines, detailRun_->result(), detailRun_->sum());
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL630_showDetail"));
    }
}

void fmMTL630::saveCriteria() const {
    try {
        saveLastCriteria(criteria());
    } catch (...) {
        // a store that cannot be written only costs the next start the
        // criteria; that start says why
    }
}

void fmMTL630::restoreCriteria() {
    const LastCriteria last = readLastCriteria();
    // the fields keep this month, as on a first start, when the store cannot say
    if (!last.found) {
        if (!last.problem.isEmpty()) DispElaMsg(elaMsg, last.problem, 0);
        return;
    }
    if (last.dateB && last.dateE) {
        txtDateB->setText(DBDateDisp(*last.dateB));
        txtDateE->setText(DBDateDisp(*last.dateE));
    }
    const struct {
        QLineEdit* field;
        QString text;
    } numbers[] = {{txtGLCOM1, last.glcom1},
                   {txtGLCOM2, last.glcom2},
                   {txtSuppNo1, last.suppNo1},
                   {txtSuppNo2, last.suppNo2}};
    for (const auto& n : numbers) {
        n.field->setText(n.text);
        // the names as the master tables give them today
        if (!n.field->text().trimmed().isEmpty()) validateField(n.field);
    }
    if (!last.problem.isEmpty()) DispElaMsg(elaMsg, last.problem, 0);
}

void fmMTL630::showPeriods(QLineEdit* field) {
    periodMenu_->clear();
    for (const Period& p : quickPeriods(program::Now().date())) {
        QAction* a = periodMenu_->addAction(p.caption);
        connect(a, &QAction::triggered, this, [this, p] {
            txtDateB->setText(DBDateDisp(p.first));
            txtDateE->setText(DBDateDisp(p.last));
        });
    }
    periodMenu_->popup(field->mapToGlobal(QPoint(0, field->height())));
    periodMenu_->setActiveAction(periodMenu_->actions().value(0));
}

void fmMTL630::showKeyHelp() {
    QWidget* at = focusWidget() ? focusWidget() : this;
    QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), kKeyHelp, this, {}, 30000);
}

void fmMTL630::tabPage_Switch(int, int newTab, bool& cancel) {
    try {
        if (newTab != 1) return;
        if (!validateFocusedField()) {
            cancel = true;
            return;
        }
        // a failure has been reported under the query's label: no result to show
        if (!QryData()) {
            cancel = true;
            return;
        }
        if (fgList->rows() <= 1) {
            gvPrompt = kMsgNoData;
            DispElaMsg(elaMsg, gvPrompt);
            cancel = true;
        }
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL630_tabPage_Switch"));
        cancel = false;
    }
}

void fmMTL630::cmdPrint_Click() {
    try {
        if (!validateFocusedField()) return;
        // a failed query has reported why; nothing of it may be printed
        if (!QryData()) return;
        if (fgList->rows() <= 1) {
            gvPrompt = kMsgNoData;
            DispElaMsg(elaMsg, gvPrompt);
            return;
        }
        frmPrint& preview = frmPrint::instance();
        buildPurchaseReport(preview.document(), fgList->table(), fields(), txtTotalAmt->text());
        preview.showModal();
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL624_cmdPrint_Click"));
    }
}

void fmMTL630::elaMsg_Click() {
    elaMsg->setCaption(QString());
}

void fmMTL630::cmdExit_Click() {
    try {
        elaMsg->setCaption(QString());
        if (dlg::MsgBox(kAskExit, dlg::Icon::Information, dlg::Buttons::YesNo) == dlg::Answer::Yes) {
            savePlace();
            endProgram(0);
        }
    } catch (...) {
        // the window stays open: nothing is lost by not closing it
    }
}

void fmMTL630::closeEvent(QCloseEvent* event) {
    if (queryRun_->running() || detailRun_->running()) {
        // the query or the detail stops first; the window closes when asked again
        cmdCancel_Click();
        event->ignore();
        return;
    }
    elaMsg->setCaption(QString());
    if (cmdExit->isEnabled()) {
        cmdExit_Click();
        event->ignore();
        return;
    }
    savePlace();
    event->accept();
}

void fmMTL630::savePlace() {
    try {
        SaveFormPos(program::id(), *this);
    } catch (...) {
        // a store that cannot be written only costs the next opening its place
    }
}
