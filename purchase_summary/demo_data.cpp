/*
 * Fills a freshly created suite database with generated suppliers, stock items, stores and
 * purchase-slip lines, all drawn from one seeded generator, so a seed repeats its data. Rows are
 * written in that order through Inserter, which batches them into multi-row INSERT statements. The
 * slip lines pick from the supplier numbers, item records and store numbers gathered by the
 * earlier passes. All statements run inside one transaction, committed only after the last flush.
 */
#include "purchase_summary/demo_data.h"

#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"

#include <QStringList>

#include <random>

namespace {

// Every value below is made by this generator; nothing typed by a user goes
// into these statements.
const QStringList kSupplierHeads = {
    QStringLiteral("永豐"), QStringLiteral("大同"), QStringLiteral("新光"), QStringLiteral("台達"),
    QStringLiteral("華南"), QStringLiteral("宏達"), QStringLiteral("信義"), QStringLiteral("仁愛"),
    QStringLiteral("建國"), QStringLiteral("中興"), QStringLiteral("福記"), QStringLiteral("順發"),
    QStringLiteral("金城"), QStringLiteral("長榮"), QStringLiteral("東元"), QStringLiteral("南亞"),
    QStringLiteral("聯華"), QStringLiteral("光陽"), QStringLiteral("全興"), QStringLiteral("正大"),
    QStringLiteral("裕隆"), QStringLiteral("協和"), QStringLiteral("益豐"), QStringLiteral("三洋"),
};
const QStringList kSupplierTails = {
    QStringLiteral("五金行"),     QStringLiteral("紙業有限公司"),         QStringLiteral("電子股份有限公司"),
    QStringLiteral("食品企業社"), QStringLiteral("塑膠工業股份有限公司"), QStringLiteral("實業有限公司"),
    QStringLiteral("貿易行"),     QStringLiteral("化工股份有限公司"),     QStringLiteral("文具批發"),
    QStringLiteral("水電材料行"),
};
const QStringList kItemNames = {
    QStringLiteral("不鏽鋼螺絲"), QStringLiteral("六角螺帽"), QStringLiteral("PVC水管"),
    QStringLiteral("影印紙"),     QStringLiteral("碳粉匣"),   QStringLiteral("電線"),
    QStringLiteral("開關"),       QStringLiteral("插座"),     QStringLiteral("封箱膠帶"),
    QStringLiteral("紙箱"),       QStringLiteral("工作手套"), QStringLiteral("清潔劑"),
    QStringLiteral("日光燈管"),   QStringLiteral("鹼性電池"), QStringLiteral("水泥漆"),
    QStringLiteral("砂紙"),       QStringLiteral("鐵釘"),     QStringLiteral("合板"),
    QStringLiteral("矽利康"),     QStringLiteral("延長線"),   QStringLiteral("原子筆"),
    QStringLiteral("資料夾"),     QStringLiteral("白米"),     QStringLiteral("沙拉油"),
};
const QStringList kItemSpecs = {
    QStringLiteral(" M6x20"), QStringLiteral(" A4 80磅"), QStringLiteral(" 1/2吋"),
    QStringLiteral(" 3M"),    QStringLiteral(" 20W"),     QStringLiteral(" 2平方公釐"),
    QStringLiteral(" 白色"),  QStringLiteral(" 大"),      QStringLiteral(" 中"),
    QStringLiteral(" 小"),    QStringLiteral(" 5公斤"),   QStringLiteral(" 1公升"),
};
const QStringList kUnits = {QStringLiteral("個"),   QStringLiteral("支"),   QStringLiteral("包"),
                            QStringLiteral("箱"),   QStringLiteral("盒"),   QStringLiteral("捲"),
                            QStringLiteral("公斤"), QStringLiteral("公尺"), QStringLiteral("片"),
                            QStringLiteral("組")};
const QStringList kStoreNames = {
    QStringLiteral("總公司"), QStringLiteral("台北店"), QStringLiteral("新竹店"), QStringLiteral("台中店"),
    QStringLiteral("台南店"), QStringLiteral("高雄店"), QStringLiteral("桃園店"), QStringLiteral("板橋店"),
    QStringLiteral("嘉義店"), QStringLiteral("花蓮店"),
};

constexpr int kBatchRows = 400;

// Makes an SQL string literal by doubling each single quote: O'Neil becomes 'O''Neil'.
QString lit(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Writes a cents count as a decimal with two places, keeping the sign apart so the remainder stays
// positive: -1205 gives -12.05, 7 gives 0.07. Also used for quantities kept in hundredths.
QString money(long long cents) {
    const bool negative = cents < 0;
    const long long a = negative ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Quoted date and time text; seconds counts from midnight, so 28925 gives 08:02:05 after the date
// in yyyy/MM/dd form.
QString dateTimeLiteral(const QDate& d, int seconds) {
    return lit(d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') +
               QStringLiteral("%1:%2:%3")
                   .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Gathers value tuples under one INSERT head and sends them as a single statement per 400 rows.
// The caller must call flush after the last add, or the remaining rows are never written.
class Inserter {
public:
    Inserter(std::shared_ptr<sql::Connection> c, QString head) : c_(std::move(c)), head_(std::move(head)) {}
    void add(const QString& values) {
        rows_ << QLatin1Char('(') + values + QLatin1Char(')');
        if (rows_.size() >= kBatchRows) flush();
    }
    void flush() {
        // An empty flush sends nothing, since an INSERT head with no tuples after VALUES is not a
        // statement.
        if (rows_.isEmpty()) return;
        c_->execute(head_ + rows_.join(QLatin1Char(',')));
        rows_.clear();
    }

private:
    std::shared_ptr<sql::Connection> c_;
    QString head_;
    QStringList rows_;
};

// An item as the slip lines need it: supplier is an index into suppNos and itemsOf, and decimalQty
// marks units by weight or length, whose quantities get a decimal.
struct Item {
    QString no;
    int supplier;
    long long priceCents;
    bool decimalQty;
    QString unit;
};

} // namespace

void generateDemoData(const std::shared_ptr<sql::Connection>& c, const DemoDataSize& size,
                      const std::function<void(long)>& progress) {
    std::mt19937_64 rng(size.seed);
    // Index in [0, n) from the generator. Every random choice goes through it, so the order of the
    // calls below fixes the data for a seed.
    const auto pick = [&](qsizetype n) {
        return static_cast<int>(rng() % static_cast<unsigned long long>(n));
    };
    const QDate lastDay = size.lastDay.isValid() ? size.lastDay : program::Now().date();
    // One creation timestamp, used as FileDate for every row written.
    const QString now =
        dateTimeLiteral(program::Now().date(), program::Now().time().msecsSinceStartOfDay() / 1000);

    // Half a data set is worse than none: everything or nothing goes in.
    sql::Transaction tx(*c);
    Inserter supp(
        c, QStringLiteral("INSERT INTO Supp (SuppNo, SuppName, SuppSName, taxrate, FileDate) VALUES "));
    QStringList suppNos;
    for (int i = 0; i < size.suppliers; ++i) {
        const QString no = QStringLiteral("S%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString& head = kSupplierHeads[i % kSupplierHeads.size()];
        // The tail index moves on by one for each full round of heads, so names vary: i = 25 takes
        // head 1 and tail (1 + 25) % 10 = 6.
        const QString& tail = kSupplierTails[(i / kSupplierHeads.size() + i) % kSupplierTails.size()];
        // Past every head-tail pairing (24 × 10 = 240), a number is appended: i = 240 to 479 get
        // 1號, and the next 240 get 2號.
        const QString branch =
            i >= kSupplierHeads.size() * kSupplierTails.size()
                ? QStringLiteral("%1號").arg(i / (kSupplierHeads.size() * kSupplierTails.size()))
                : QString();
        supp.add(
            QStringList{lit(no), lit(head + tail + branch), lit(head + branch), QStringLiteral("0.05"), now}
                .join(QLatin1Char(',')));
        suppNos << no;
    }
    supp.flush();

    Inserter stk(c,
                 QStringLiteral("INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit, buyprice, MinBuy, "
                                "InTax, DUnit, UQty, SuppNo, FileDate) VALUES "));
    QList<Item> items;
    QList<QList<int>> itemsOf(size.suppliers);
    for (int i = 0; i < size.items; ++i) {
        // Items go round the suppliers in turn, so with fewer items than suppliers the later
        // suppliers get none.
        const int supplier = i % size.suppliers;
        const QString& unit = kUnits[pick(kUnits.size())];
        // Buying price from 5.00 to 2004.99, in cents.
        const long long price = 500 + static_cast<long long>(pick(200000));
        Item item{QStringLiteral("A%1").arg(i + 1, 5, 10, QLatin1Char('0')), supplier, price,
                  unit == QLatin1String("公斤") || unit == QLatin1String("公尺"), unit};
        stk.add(QStringList{lit(item.no), lit(QStringLiteral("SP-%1").arg(10000 + pick(90000))),
                            lit(kItemNames[pick(kItemNames.size())]),
                            lit(kItemSpecs[pick(kItemSpecs.size())]), lit(unit), money(price),
                            QString::number(1 + pick(10)), lit(QStringLiteral("Y")), lit(unit),
                            QStringLiteral("1"), lit(suppNos[supplier]), now}
                    .join(QLatin1Char(',')));
        // Records the item's position in items before it is appended, which is the index it will
        // have.
        itemsOf[supplier] << static_cast<int>(items.size());
        items << item;
    }
    stk.flush();

    Inserter corp(c,
                  QStringLiteral("INSERT INTO Corp (CompNo, CompName, CompSName, DeptNo, FileDate) VALUES "));
    QStringList stores;
    for (int i = 0; i < size.stores; ++i) {
        const QString no = QStringLiteral("A%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const QString name = i < kStoreNames.size() ? kStoreNames[i] : QStringLiteral("分店%1").arg(i + 1);
        corp.add(QStringList{lit(no), lit(QStringLiteral("示範商行") + name), lit(name),
                             lit(QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))), now}
                     .join(QLatin1Char(',')));
        stores << no;
    }
    corp.flush();

    Inserter sin(
        c, QStringLiteral("INSERT INTO Sin (SPODate, SInDate, SinNo, DeptNo, SuppNo, SlipType, TaxRate, "
                          "Paid, ItemNo, STKNo, InQty, Unit, InPrice, InAmt, UserID, FileDate) VALUES "));
    // Set so that day offsets 0 to days-1 end exactly on lastDay: days = 730 spans lastDay and the
    // 729 days before it.
    const QDate firstDay = lastDay.addDays(-(size.days - 1));
    long written = 0;
    long slip = 0;
    while (written < size.lines) {
        const int supplier = pick(size.suppliers);
        // A supplier without items cannot fill a slip, so another is drawn without counting a
        // slip.
        if (itemsOf[supplier].isEmpty()) continue;
        const QDate day = firstDay.addDays(pick(size.days));
        // about one slip in twenty is a return to the supplier
        const bool isReturn = slip % 20 == 7 || pick(100) < 2;
        // Most slips are entered with a time of day, some without.
        const int seconds = pick(4) == 0 ? 0 : 8 * 3600 + pick(qsizetype{10} * 3600);
        const QString store = stores[pick(size.stores)];
        // The slip number is R or P, then the day as eight digits, then the slip counter modulo
        // 10000 in four digits, so the 13th slip ends in 0013.
        const QString slipNo = (isReturn ? QStringLiteral("R") : QStringLiteral("P")) +
                               day.toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral("%1").arg(++slip % 10000, 4, 10, QLatin1Char('0'));
        // One to eight lines per slip. The inner loop also stops at size.lines, so the last slip
        // may be shorter.
        const int lines = 1 + pick(8);
        for (int n = 0; n < lines && written < size.lines; ++n) {
            const Item& item = items[itemsOf[supplier][pick(itemsOf[supplier].size())]];
            QString stkNo = item.no;
            QString suppNo = suppNos[supplier];
            // The first itemsWithoutRecord lines get item numbers Z00001 onward, which are absent
            // from STK. The next suppliersWithoutRecord lines get supplier S9999. With the
            // defaults, the first two lines lose their item and the third loses its supplier.
            if (written < size.itemsWithoutRecord)
                stkNo = QStringLiteral("Z%1").arg(written + 1, 5, 10, QLatin1Char('0'));
            else if (written < size.itemsWithoutRecord + size.suppliersWithoutRecord)
                suppNo = QStringLiteral("S9999");
            // quantities in hundredths: whole numbers, or one decimal for weights and lengths
            long long qty100 = item.decimalQty ? (10 + pick(2000)) * 10 : (1 + pick(120)) * 100;
            // The line price is 90 to 110 percent of the item's price, cut down to whole cents.
            const long long price = item.priceCents * (90 + pick(21)) / 100;
            // A return takes a quarter of the quantity, negated, less one more unit: 1200 (12
            // units) becomes -400, and a decimal 150 becomes -137, so a return can carry two
            // decimals.
            if (isReturn) qty100 = -qty100 / 4 - 100;
            // Rounds half away from zero: 150 × 1234 = 185100, plus 50, over 100 gives 1851
            // (18.51); -137 × 1234 = -169058, minus 50, over 100 gives -1691.
            const long long amountCents = (qty100 * price + (qty100 >= 0 ? 50 : -50)) / 100;
            // The order date is zero to four days before the slip day, at midnight.
            sin.add(QStringList{dateTimeLiteral(day.addDays(-pick(5)), 0), dateTimeLiteral(day, seconds),
                                lit(slipNo), lit(store), lit(suppNo),
                                lit(isReturn ? QStringLiteral("RT") : QStringLiteral("IN")),
                                QStringLiteral("0.05"), lit(QStringLiteral("N")), QString::number(n + 1),
                                lit(stkNo), money(qty100), lit(item.unit), money(price), money(amountCents),
                                lit(QStringLiteral("DEMO")), now}
                        .join(QLatin1Char(',')));
            ++written;
            // Reported every 100000 lines. A callback that throws leaves generateDemoData before
            // the commit.
            if (progress && written % 100000 == 0) progress(written);
        }
    }
    sin.flush();
    tx.commit();
}
