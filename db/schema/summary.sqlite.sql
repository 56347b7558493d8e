-- Monthly totals of the purchase lines, SQLite: one row per month, store,
-- supplier and item with the number of lines and the sums of InQty and InAmt,
-- kept by triggers on Sin, so that a year's summary reads months instead of
-- lines. Only on request: `mtl-dbtool summary CONNECTION` runs this file in
-- one transaction (by hand: sqlite3 FILE, then BEGIN IMMEDIATE; .read this
-- file; COMMIT;) and `mtl-dbtool summary --drop CONNECTION` removes it.
--
-- SumMonth is the month "YYYY/MM" whose first and next month's first
-- "YYYY/MM/01 00:00:00" enclose SInDate by text comparison, as the query's
-- period compares it; "-" holds the lines without a date, which no period
-- finds, and "?" any date in another form: while a line is there, the query
-- reads the lines instead.
-- Quantities and amounts are integers of ten-thousandths, so that sums are
-- exact, as the query sums the lines; one of 9e14 or more, beyond what a
-- total holds, is kept as a real number (of ten-thousandths up to 1e300, one
-- that would overflow as it is), as the query reads it.
-- NULL and empty codes are different keys: a unique key treats NULLs as
-- distinct, so the key is on '=' || code, which is NULL only for NULL, and
-- holds '' there.
DROP TRIGGER IF EXISTS SinMonth_ins;
DROP TRIGGER IF EXISTS SinMonth_upd;
DROP TRIGGER IF EXISTS SinMonth_del;
DROP TABLE IF EXISTS SinMonthState;
DROP TABLE IF EXISTS SinMonth;
CREATE TABLE SinMonth (
  SumMonth  varchar(7) NOT NULL,
  DeptNo    varchar(10),
  SuppNo    varchar(20),
  STKNo     varchar(30),
  LineCount integer NOT NULL,
  SumQty    integer NOT NULL,
  SumAmt    integer NOT NULL
);
CREATE UNIQUE INDEX ux_SinMonth ON SinMonth (SumMonth, ifnull('=' || DeptNo, ''), ifnull('=' || SuppNo, ''),
  ifnull('=' || STKNo, ''));
CREATE TRIGGER SinMonth_ins AFTER INSERT ON Sin
BEGIN
  INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
  VALUES (CASE WHEN NEW.SInDate IS NULL THEN '-'
               WHEN typeof(NEW.SInDate) = 'text'
                    AND NEW.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(NEW.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND NEW.SInDate >= substr(NEW.SInDate, 1, 8) || '01 00:00:00' THEN substr(NEW.SInDate, 1, 7)
               ELSE '?' END,
          NEW.DeptNo, NEW.SuppNo, NEW.STKNo, 1,
          ifnull(CASE WHEN abs(NEW.InQty) < 900000000000000 THEN CAST(round(NEW.InQty * 10000) AS integer)
                      WHEN abs(NEW.InQty) < 1e300 THEN NEW.InQty * 10000.0 ELSE NEW.InQty END, 0),
          ifnull(CASE WHEN abs(NEW.InAmt) < 900000000000000 THEN CAST(round(NEW.InAmt * 10000) AS integer)
                      WHEN abs(NEW.InAmt) < 1e300 THEN NEW.InAmt * 10000.0 ELSE NEW.InAmt END, 0))
  ON CONFLICT (SumMonth, ifnull('=' || DeptNo, ''), ifnull('=' || SuppNo, ''), ifnull('=' || STKNo, ''))
  DO UPDATE SET LineCount = LineCount + excluded.LineCount, SumQty = SumQty + excluded.SumQty,
                SumAmt = SumAmt + excluded.SumAmt;
END;
CREATE TRIGGER SinMonth_del AFTER DELETE ON Sin
BEGIN
  INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
  VALUES (CASE WHEN OLD.SInDate IS NULL THEN '-'
               WHEN typeof(OLD.SInDate) = 'text'
                    AND OLD.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(OLD.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND OLD.SInDate >= substr(OLD.SInDate, 1, 8) || '01 00:00:00' THEN substr(OLD.SInDate, 1, 7)
               ELSE '?' END,
          OLD.DeptNo, OLD.SuppNo, OLD.STKNo, -1,
          -ifnull(CASE WHEN abs(OLD.InQty) < 900000000000000 THEN CAST(round(OLD.InQty * 10000) AS integer)
                       WHEN abs(OLD.InQty) < 1e300 THEN OLD.InQty * 10000.0 ELSE OLD.InQty END, 0),
          -ifnull(CASE WHEN abs(OLD.InAmt) < 900000000000000 THEN CAST(round(OLD.InAmt * 10000) AS integer)
                       WHEN abs(OLD.InAmt) < 1e300 THEN OLD.InAmt * 10000.0 ELSE OLD.InAmt END, 0))
  ON CONFLICT (SumMonth, ifnull('=' || DeptNo, ''), ifnull('=' || SuppNo, ''), ifnull('=' || STKNo, ''))
  DO UPDATE SET LineCount = LineCount + excluded.LineCount, SumQty = SumQty + excluded.SumQty,
                SumAmt = SumAmt + excluded.SumAmt;
  DELETE FROM SinMonth WHERE LineCount = 0
    AND SumMonth = CASE WHEN OLD.SInDate IS NULL THEN '-'
               WHEN typeof(OLD.SInDate) = 'text'
                    AND OLD.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(OLD.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND OLD.SInDate >= substr(OLD.SInDate, 1, 8) || '01 00:00:00' THEN substr(OLD.SInDate, 1, 7)
               ELSE '?' END
    AND ifnull('=' || DeptNo, '') = ifnull('=' || OLD.DeptNo, '')
    AND ifnull('=' || SuppNo, '') = ifnull('=' || OLD.SuppNo, '')
    AND ifnull('=' || STKNo, '') = ifnull('=' || OLD.STKNo, '');
END;
CREATE TRIGGER SinMonth_upd AFTER UPDATE OF SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt ON Sin
BEGIN
  INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
  VALUES (CASE WHEN OLD.SInDate IS NULL THEN '-'
               WHEN typeof(OLD.SInDate) = 'text'
                    AND OLD.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(OLD.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND OLD.SInDate >= substr(OLD.SInDate, 1, 8) || '01 00:00:00' THEN substr(OLD.SInDate, 1, 7)
               ELSE '?' END,
          OLD.DeptNo, OLD.SuppNo, OLD.STKNo, -1,
          -ifnull(CASE WHEN abs(OLD.InQty) < 900000000000000 THEN CAST(round(OLD.InQty * 10000) AS integer)
                       WHEN abs(OLD.InQty) < 1e300 THEN OLD.InQty * 10000.0 ELSE OLD.InQty END, 0),
          -ifnull(CASE WHEN abs(OLD.InAmt) < 900000000000000 THEN CAST(round(OLD.InAmt * 10000) AS integer)
                       WHEN abs(OLD.InAmt) < 1e300 THEN OLD.InAmt * 10000.0 ELSE OLD.InAmt END, 0))
  ON CONFLICT (SumMonth, ifnull('=' || DeptNo, ''), ifnull('=' || SuppNo, ''), ifnull('=' || STKNo, ''))
  DO UPDATE SET LineCount = LineCount + excluded.LineCount, SumQty = SumQty + excluded.SumQty,
                SumAmt = SumAmt + excluded.SumAmt;
  DELETE FROM SinMonth WHERE LineCount = 0
    AND SumMonth = CASE WHEN OLD.SInDate IS NULL THEN '-'
               WHEN typeof(OLD.SInDate) = 'text'
                    AND OLD.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(OLD.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND OLD.SInDate >= substr(OLD.SInDate, 1, 8) || '01 00:00:00' THEN substr(OLD.SInDate, 1, 7)
               ELSE '?' END
    AND ifnull('=' || DeptNo, '') = ifnull('=' || OLD.DeptNo, '')
    AND ifnull('=' || SuppNo, '') = ifnull('=' || OLD.SuppNo, '')
    AND ifnull('=' || STKNo, '') = ifnull('=' || OLD.STKNo, '');
  INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
  VALUES (CASE WHEN NEW.SInDate IS NULL THEN '-'
               WHEN typeof(NEW.SInDate) = 'text'
                    AND NEW.SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(NEW.SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND NEW.SInDate >= substr(NEW.SInDate, 1, 8) || '01 00:00:00' THEN substr(NEW.SInDate, 1, 7)
               ELSE '?' END,
          NEW.DeptNo, NEW.SuppNo, NEW.STKNo, 1,
          ifnull(CASE WHEN abs(NEW.InQty) < 900000000000000 THEN CAST(round(NEW.InQty * 10000) AS integer)
                      WHEN abs(NEW.InQty) < 1e300 THEN NEW.InQty * 10000.0 ELSE NEW.InQty END, 0),
          ifnull(CASE WHEN abs(NEW.InAmt) < 900000000000000 THEN CAST(round(NEW.InAmt * 10000) AS integer)
                      WHEN abs(NEW.InAmt) < 1e300 THEN NEW.InAmt * 10000.0 ELSE NEW.InAmt END, 0))
  ON CONFLICT (SumMonth, ifnull('=' || DeptNo, ''), ifnull('=' || SuppNo, ''), ifnull('=' || STKNo, ''))
  DO UPDATE SET LineCount = LineCount + excluded.LineCount, SumQty = SumQty + excluded.SumQty,
                SumAmt = SumAmt + excluded.SumAmt;
END;
-- The lines there are now; the lock of this transaction keeps writers out
-- until the triggers count what they write.
INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
SELECT CASE WHEN SInDate IS NULL THEN '-'
               WHEN typeof(SInDate) = 'text'
                    AND SInDate GLOB '[0-9][0-9][0-9][0-9]/[01][0-9]/[0-3][0-9]*'
                    AND substr(SInDate, 6, 2) BETWEEN '01' AND '12'
                    AND SInDate >= substr(SInDate, 1, 8) || '01 00:00:00' THEN substr(SInDate, 1, 7)
               ELSE '?' END,
       DeptNo, SuppNo, STKNo, count(*),
       ifnull(sum(CASE WHEN abs(InQty) < 900000000000000 THEN CAST(round(InQty * 10000) AS integer)
                      WHEN abs(InQty) < 1e300 THEN InQty * 10000.0 ELSE InQty END), 0),
       ifnull(sum(CASE WHEN abs(InAmt) < 900000000000000 THEN CAST(round(InAmt * 10000) AS integer)
                      WHEN abs(InAmt) < 1e300 THEN InAmt * 10000.0 ELSE InAmt END), 0)
  FROM Sin
 GROUP BY 1, 2, 3, 4;
-- Written last: without it the query does not use the table.
CREATE TABLE SinMonthState (
  Filled datetime NOT NULL,
  Lines  integer NOT NULL
);
INSERT INTO SinMonthState (Filled, Lines) SELECT strftime('%Y/%m/%d %H:%M:%S', 'now', 'localtime'), count(*) FROM Sin;
