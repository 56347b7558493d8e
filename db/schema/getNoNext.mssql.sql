-- Document numbering on Microsoft SQL Server: the procedure getXXNo calls for
-- the MS_SQL and SQL_DB dialects. Install it once per suite database:
--   sqlcmd -S SERVER -d DATABASE -i getNoNext.mssql.sql
-- It hands out the counter's next number and moves the counter on in one
-- statement under an update lock held to the end of the transaction, so two
-- workstations never receive the same number; a counter that does not exist
-- yet is created by its first request (which receives 1), and the range lock
-- of HOLDLOCK keeps a second first request from creating it twice.
-- The formatted number is the group followed by "-000" up to 999 and by the
-- plain digits (at least four) from 1000 on, as the program formats it.
IF OBJECT_ID('dbo.getNoNext', 'P') IS NOT NULL
  DROP PROCEDURE dbo.getNoNext;
GO
CREATE PROCEDURE dbo.getNoNext
  @pNoCode varchar(20),
  @pNoBy   varchar(20),
  @pNoStr  varchar(40) OUTPUT,
  @pNoNext int OUTPUT
AS
BEGIN
  SET NOCOUNT ON;
  SET XACT_ABORT ON;
  BEGIN TRANSACTION;
  UPDATE xxNO WITH (UPDLOCK, HOLDLOCK)
     SET @pNoNext = NoNext = NoNext + 1,
         UpdDate = getDate()
   WHERE NoCode = @pNoCode AND NoBy = @pNoBy;
  IF @@ROWCOUNT = 0
  BEGIN
    INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate)
    VALUES (@pNoCode, @pNoBy, 2, getDate(), getDate());
    SET @pNoNext = 1;
  END
  ELSE
    SET @pNoNext = @pNoNext - 1; -- the number handed out is the one before the new NoNext
  COMMIT TRANSACTION;
  SET @pNoStr = @pNoBy + CASE
    WHEN @pNoNext <= 999 THEN '-' + RIGHT('000' + CAST(@pNoNext AS varchar(10)), 3)
    ELSE RIGHT('0000' + CAST(@pNoNext AS varchar(10)),
               CASE WHEN LEN(CAST(@pNoNext AS varchar(10))) > 4 THEN LEN(CAST(@pNoNext AS varchar(10))) ELSE 4 END)
  END;
  RETURN 0;
END
GO
