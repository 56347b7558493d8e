-- Monthly totals of the purchase lines on Oracle: one row per month, store,
-- supplier and item with the number of lines and the sums of InQty and
-- InAmt, kept by a trigger on Sin, as `mtl-dbtool summary` keeps them on
-- SQLite and PostgreSQL (see summary.sqlite.sql and summary.pg.sql).
-- Install it once per suite schema, as the schema's owner, instead of
-- `mtl-dbtool summary`:
--   sqlplus USER@SERVICE @summary.oracle.sql
-- Run again, it makes the table anew from the lines (the first DROPs fail
-- harmlessly when there is nothing to drop). To remove it, run the DROP
-- statements at the top alone.
--
-- REVIEWED FOR SYNTAX ONLY: no Oracle server was at hand when this was
-- written; try it on a copy of the schema and compare with the lines before
-- use. The program reads the summary only on SQLite and PostgreSQL; on this
-- server it keeps reading the lines until the program learns its catalogue.
--
-- SumMonth is "YYYY/MM", "-" for lines without a date and "?" for years
-- before 1000. Oracle stores an empty code as NULL, so the two are one code
-- here, as they are in its GROUP BY; a unique key over several columns
-- treats NULLs as equal when another column holds a value, and SumMonth
-- always does.
DROP TRIGGER SinMonth_sync;
DROP PROCEDURE SinMonth_add;
DROP FUNCTION SinMonth_month;
DROP TABLE SinMonthState;
DROP TABLE SinMonth;
CREATE TABLE SinMonth (
  SumMonth  VARCHAR2(7) NOT NULL,
  DeptNo    VARCHAR2(10),
  SuppNo    VARCHAR2(20),
  STKNo     VARCHAR2(30),
  LineCount NUMBER(12) NOT NULL,
  SumQty    NUMBER NOT NULL,
  SumAmt    NUMBER NOT NULL,
  CONSTRAINT ux_SinMonth UNIQUE (SumMonth, DeptNo, SuppNo, STKNo)
);
CREATE OR REPLACE FUNCTION SinMonth_month (d IN DATE) RETURN VARCHAR2 DETERMINISTIC
IS
BEGIN
  IF d IS NULL THEN
    RETURN '-';
  ELSIF d < DATE '1000-01-01' THEN
    RETURN '?';
  END IF;
  RETURN TO_CHAR(d, 'YYYY/MM');
END SinMonth_month;
/
-- Adds a line (n = 1) or takes it away (n = -1); a key left without lines
-- goes. Two first lines of one key at once: the one that loses the insert
-- adds to the row the other made.
CREATE OR REPLACE PROCEDURE SinMonth_add (
  m IN VARCHAR2, dept IN VARCHAR2, supp IN VARCHAR2, stk IN VARCHAR2,
  n IN NUMBER, q IN NUMBER, a IN NUMBER
)
IS
BEGIN
  MERGE INTO SinMonth s
  USING (SELECT m AS SumMonth, dept AS DeptNo, supp AS SuppNo, stk AS STKNo FROM dual) d
  ON (s.SumMonth = d.SumMonth AND DECODE(s.DeptNo, d.DeptNo, 1, 0) = 1
      AND DECODE(s.SuppNo, d.SuppNo, 1, 0) = 1 AND DECODE(s.STKNo, d.STKNo, 1, 0) = 1)
  WHEN MATCHED THEN
    UPDATE SET s.LineCount = s.LineCount + n, s.SumQty = s.SumQty + q, s.SumAmt = s.SumAmt + a
    DELETE WHERE s.LineCount = 0
  WHEN NOT MATCHED THEN
    INSERT (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
    VALUES (m, dept, supp, stk, n, q, a);
EXCEPTION
  WHEN DUP_VAL_ON_INDEX THEN
    UPDATE SinMonth s
       SET s.LineCount = s.LineCount + n, s.SumQty = s.SumQty + q, s.SumAmt = s.SumAmt + a
     WHERE s.SumMonth = m AND DECODE(s.DeptNo, dept, 1, 0) = 1
       AND DECODE(s.SuppNo, supp, 1, 0) = 1 AND DECODE(s.STKNo, stk, 1, 0) = 1;
END SinMonth_add;
/
CREATE OR REPLACE TRIGGER SinMonth_sync
AFTER INSERT OR UPDATE OR DELETE ON Sin
FOR EACH ROW
BEGIN
  IF UPDATING OR DELETING THEN
    SinMonth_add(SinMonth_month(:OLD.SInDate), :OLD.DeptNo, :OLD.SuppNo, :OLD.STKNo,
                 -1, -NVL(:OLD.InQty, 0), -NVL(:OLD.InAmt, 0));
  END IF;
  IF INSERTING OR UPDATING THEN
    SinMonth_add(SinMonth_month(:NEW.SInDate), :NEW.DeptNo, :NEW.SuppNo, :NEW.STKNo,
                 1, NVL(:NEW.InQty, 0), NVL(:NEW.InAmt, 0));
  END IF;
END SinMonth_sync;
/
CREATE TABLE SinMonthState (
  Filled DATE NOT NULL,
  Lines  NUMBER(12) NOT NULL
);
-- The fill, under a lock that keeps writers out until the commit (the DDL
-- above has committed already): what the trigger counted before the lock is
-- counted again from the lines.
LOCK TABLE Sin IN EXCLUSIVE MODE;
DELETE FROM SinMonth;
INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
SELECT SinMonth_month(SInDate), DeptNo, SuppNo, STKNo, COUNT(*), NVL(SUM(InQty), 0), NVL(SUM(InAmt), 0)
  FROM Sin
 GROUP BY SinMonth_month(SInDate), DeptNo, SuppNo, STKNo;
INSERT INTO SinMonthState (Filled, Lines) SELECT SYSDATE, COUNT(*) FROM Sin;
COMMIT;
