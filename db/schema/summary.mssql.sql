-- Monthly totals of the purchase lines on Microsoft SQL Server: one row per
-- month, store, supplier and item with the number of lines and the sums of
-- InQty and InAmt, kept by a trigger on Sin, as `mtl-dbtool summary` keeps
-- them on SQLite and PostgreSQL (see summary.sqlite.sql and summary.pg.sql).
-- Install it once per suite database, instead of `mtl-dbtool summary`:
--   sqlcmd -S SERVER -d DATABASE -i summary.mssql.sql
-- Run again, it makes the table anew from the lines. To remove it, run the
-- DROP statements at the top alone.
--
-- REVIEWED FOR SYNTAX ONLY: no SQL Server was at hand when this was written;
-- try it on a copy of the database and compare with the lines before use.
-- The program reads the summary only on SQLite and PostgreSQL; on this server
-- it keeps reading the lines until the program learns this server's catalogue.
--
-- SumMonth is "YYYY/MM" (style 111 cut to seven characters), "-" for lines
-- without a date. A unique key on this server treats NULLs as equal, so NULL
-- and empty codes are different keys as they are; like every comparison here
-- it ignores trailing blanks, as this server's GROUP BY does.
IF OBJECT_ID('dbo.SinMonth_sync', 'TR') IS NOT NULL DROP TRIGGER dbo.SinMonth_sync;
IF OBJECT_ID('dbo.SinMonthState', 'U') IS NOT NULL DROP TABLE dbo.SinMonthState;
IF OBJECT_ID('dbo.SinMonth', 'U') IS NOT NULL DROP TABLE dbo.SinMonth;
GO
CREATE TABLE dbo.SinMonth (
  SumMonth  varchar(7) NOT NULL,
  DeptNo    varchar(10) NULL,
  SuppNo    varchar(20) NULL,
  STKNo     varchar(30) NULL,
  LineCount int NOT NULL,
  SumQty    decimal(28,4) NOT NULL,
  SumAmt    decimal(28,4) NOT NULL,
  CONSTRAINT ux_SinMonth UNIQUE (SumMonth, DeptNo, SuppNo, STKNo)
);
GO
-- One statement per statement on Sin: the changes of all its rows, summed per
-- key, added (rows that come in) and taken away (rows that go); a key left
-- without lines goes too. HOLDLOCK keeps two writers from adding a new key
-- twice.
CREATE TRIGGER dbo.SinMonth_sync ON dbo.Sin AFTER INSERT, UPDATE, DELETE
AS
BEGIN
  SET NOCOUNT ON;
  MERGE dbo.SinMonth WITH (HOLDLOCK) AS s
  USING (
    SELECT SumMonth, DeptNo, SuppNo, STKNo, SUM(n) AS n, SUM(q) AS q, SUM(a) AS a
      FROM (SELECT CASE WHEN SInDate IS NULL THEN '-' ELSE CONVERT(char(7), SInDate, 111) END AS SumMonth,
                   DeptNo, SuppNo, STKNo, 1 AS n, ISNULL(InQty, 0) AS q, ISNULL(InAmt, 0) AS a
              FROM inserted
            UNION ALL
            SELECT CASE WHEN SInDate IS NULL THEN '-' ELSE CONVERT(char(7), SInDate, 111) END,
                   DeptNo, SuppNo, STKNo, -1, -ISNULL(InQty, 0), -ISNULL(InAmt, 0)
              FROM deleted) AS x
     GROUP BY SumMonth, DeptNo, SuppNo, STKNo
  ) AS d
  ON s.SumMonth = d.SumMonth
     AND (s.DeptNo = d.DeptNo OR (s.DeptNo IS NULL AND d.DeptNo IS NULL))
     AND (s.SuppNo = d.SuppNo OR (s.SuppNo IS NULL AND d.SuppNo IS NULL))
     AND (s.STKNo = d.STKNo OR (s.STKNo IS NULL AND d.STKNo IS NULL))
  WHEN MATCHED AND s.LineCount + d.n = 0 THEN
    DELETE
  WHEN MATCHED THEN
    UPDATE SET LineCount = s.LineCount + d.n, SumQty = s.SumQty + d.q, SumAmt = s.SumAmt + d.a
  WHEN NOT MATCHED BY TARGET AND d.n <> 0 THEN
    INSERT (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
    VALUES (d.SumMonth, d.DeptNo, d.SuppNo, d.STKNo, d.n, d.q, d.a);
END;
GO
-- The fill, under a lock that keeps writers out until it is committed: what
-- the trigger counted before the lock is counted again from the lines.
SET XACT_ABORT ON;
BEGIN TRANSACTION;
SELECT TOP 0 RNo FROM dbo.Sin WITH (TABLOCKX, HOLDLOCK);
DELETE FROM dbo.SinMonth;
INSERT INTO dbo.SinMonth (SumMonth, DeptNo, SuppNo, STKNo, LineCount, SumQty, SumAmt)
SELECT CASE WHEN SInDate IS NULL THEN '-' ELSE CONVERT(char(7), SInDate, 111) END,
       DeptNo, SuppNo, STKNo, COUNT(*), ISNULL(SUM(InQty), 0), ISNULL(SUM(InAmt), 0)
  FROM dbo.Sin
 GROUP BY CASE WHEN SInDate IS NULL THEN '-' ELSE CONVERT(char(7), SInDate, 111) END, DeptNo, SuppNo, STKNo;
CREATE TABLE dbo.SinMonthState (
  Filled datetime NOT NULL,
  Lines  int NOT NULL
);
INSERT INTO dbo.SinMonthState (Filled, Lines) SELECT getDate(), COUNT(*) FROM dbo.Sin;
COMMIT TRANSACTION;
GO
