-- Monthly totals of the purchase lines, PostgreSQL: one row per month, store,
-- supplier and item with the number of lines and the sums of InQty and InAmt,
-- kept by a trigger on Sin, so that a year's summary reads months instead of
-- lines. Only on request: `mtl-dbtool summary CONNECTION` runs this file in
-- one transaction (by hand: psql -1 -f summary.pg.sql) and
-- `mtl-dbtool summary --drop CONNECTION` removes it.
--
-- SumMonth is the month "YYYY/MM" of SInDate; "-" holds the lines without a
-- date, which no period finds, and "?" those outside the years 1000 to 9999,
-- whose month text would not sort with the others: while such a line is
-- there, the query reads the lines instead.
-- The sums are numeric, exact as the lines' own columns are.
-- NULL and empty codes are different keys: a unique key treats NULLs as
-- distinct, so the key is on '=' || code, which is NULL only for NULL, and
-- holds '' there.
SET LOCAL client_min_messages = warning;
DROP TRIGGER IF EXISTS SinMonth_sync ON Sin;
DROP FUNCTION IF EXISTS SinMonth_sync();
DROP FUNCTION IF EXISTS SinMonth_add(varchar, varchar, varchar, varchar, bigint, numeric, numeric);
DROP FUNCTION IF EXISTS SinMonth_month(timestamp);
DROP TABLE IF EXISTS SinMonthState;
DROP TABLE IF EXISTS SinMonth;
-- Writers wait from here to the commit, so the fill below counts every line
-- once: those committed before it, and the triggers those after it.
LOCK TABLE Sin IN SHARE ROW EXCLUSIVE MODE;
CREATE TABLE SinMonth (
  SumMonth  varchar(7) NOT NULL,
  DeptNo    varchar(10),
  SuppNo    varchar(20),
  STKNo     varchar(30),
  LineCount bigint NOT NULL,
  SumQty    numeric NOT NULL,
  SumAmt    numeric NOT NULL
);
CREATE UNIQUE INDEX ux_SinMonth ON SinMonth (SumMonth, (coalesce('=' || DeptNo, '')),
  (coalesce('=' || SuppNo, '')), (coalesce('=' || STKNo, '')));
CREATE FUNCTION SinMonth_month(d timestamp) RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN d IS NULL THEN '-'
              WHEN d >= '1000-01-01' AND d < '10000-01-01' THEN to_char(d, 'YYYY/MM')
              ELSE '?' END
$$;
-- Adds a line (n = 1) or takes it away (n = -1); a row whose lines are all
-- gone goes too, so that the table holds only what the lines hold.
CREATE FUNCTION SinMonth_add(m varchar, dept varchar, supp varchar, stk varchar, n bigint, q numeric,
                             a numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO SinMonth AS s (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
  VALUES (m, dept, supp, stk, n, q, a)
  ON CONFLICT (SumMonth, (coalesce('=' || DeptNo, '')), (coalesce('=' || SuppNo, '')),
               (coalesce('=' || STKNo, '')))
  DO UPDATE SET LineCount = s.LineCount + excluded.LineCount, SumQty = s.SumQty + excluded.SumQty,
                SumAmt = s.SumAmt + excluded.SumAmt;
  IF n < 0 THEN
    DELETE FROM SinMonth
     WHERE SumMonth = m AND coalesce('=' || DeptNo, '') = coalesce('=' || dept, '')
       AND coalesce('=' || SuppNo, '') = coalesce('=' || supp, '')
       AND coalesce('=' || STKNo, '') = coalesce('=' || stk, '') AND LineCount = 0;
  END IF;
END
$$;
CREATE FUNCTION SinMonth_sync() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  om varchar := CASE WHEN TG_OP <> 'INSERT' THEN SinMonth_month(OLD.SInDate) END;
  nm varchar := CASE WHEN TG_OP <> 'DELETE' THEN SinMonth_month(NEW.SInDate) END;
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.SInDate IS NOT DISTINCT FROM OLD.SInDate
     AND NEW.DeptNo IS NOT DISTINCT FROM OLD.DeptNo AND NEW.SuppNo IS NOT DISTINCT FROM OLD.SuppNo
     AND NEW.STKNo IS NOT DISTINCT FROM OLD.STKNo THEN
    -- the same row of the summary: one change, one row locked
    IF NEW.InQty IS DISTINCT FROM OLD.InQty OR NEW.InAmt IS DISTINCT FROM OLD.InAmt THEN
      PERFORM SinMonth_add(nm, NEW.DeptNo, NEW.SuppNo, NEW.STKNo, 0,
                           coalesce(NEW.InQty, 0) - coalesce(OLD.InQty, 0),
                           coalesce(NEW.InAmt, 0) - coalesce(OLD.InAmt, 0));
    END IF;
    RETURN NULL;
  END IF;
  -- A line moving to another row takes the two rows in the order of their
  -- keys: two lines moving past each other (one from A to B, one from B to A)
  -- then wait for one another instead of each holding one row and waiting
  -- for the other's, a deadlock that fails one of them.
  IF TG_OP = 'UPDATE' AND (nm, coalesce('=' || NEW.DeptNo, ''), coalesce('=' || NEW.SuppNo, ''),
                           coalesce('=' || NEW.STKNo, ''))
                        < (om, coalesce('=' || OLD.DeptNo, ''), coalesce('=' || OLD.SuppNo, ''),
                           coalesce('=' || OLD.STKNo, '')) THEN
    PERFORM SinMonth_add(nm, NEW.DeptNo, NEW.SuppNo, NEW.STKNo, 1,
                         coalesce(NEW.InQty, 0), coalesce(NEW.InAmt, 0));
    PERFORM SinMonth_add(om, OLD.DeptNo, OLD.SuppNo, OLD.STKNo, -1,
                         -coalesce(OLD.InQty, 0), -coalesce(OLD.InAmt, 0));
    RETURN NULL;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM SinMonth_add(om, OLD.DeptNo, OLD.SuppNo, OLD.STKNo, -1,
                         -coalesce(OLD.InQty, 0), -coalesce(OLD.InAmt, 0));
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    PERFORM SinMonth_add(nm, NEW.DeptNo, NEW.SuppNo, NEW.STKNo, 1,
                         coalesce(NEW.InQty, 0), coalesce(NEW.InAmt, 0));
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER SinMonth_sync AFTER INSERT OR UPDATE OR DELETE ON Sin
  FOR EACH ROW EXECUTE FUNCTION SinMonth_sync();
INSERT INTO SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
SELECT SinMonth_month(SInDate), DeptNo, SuppNo, STKNo, count(*), coalesce(sum(InQty), 0),
       coalesce(sum(InAmt), 0)
  FROM Sin
 GROUP BY 1, 2, 3, 4;
-- Written last: without it the query does not use the table.
CREATE TABLE SinMonthState (
  Filled timestamp NOT NULL,
  Lines  bigint NOT NULL
);
INSERT INTO SinMonthState (Filled, Lines) SELECT localtimestamp(0), count(*) FROM Sin;
