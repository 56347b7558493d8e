-- Document numbering on Oracle: what getXXNo calls for the ORACLE dialect.
-- Install it once per suite schema, as the schema's owner:
--   sqlplus USER@SERVICE @getNoNext.oracle.sql
-- It is a function, not a procedure, so that its parameters are described as
-- the SQL Server procedure's are: the return value first (always 0), then the
-- numbering code, the group, and the outputs pNoStr and pNoNext. The program
-- sets the code and group by position and reads the outputs by name.
-- It hands out the counter's next number and moves the counter on in one
-- UPDATE, whose row lock lasts until the caller's commit, so two workstations
-- never receive the same number; a counter that does not exist yet is created
-- by its first request (which receives 1). Two first requests at once are
-- kept apart by the unique key on xxNO (NoCode, NoBy): the one that loses the
-- insert takes the next number of the row the other made. Oracle stores an
-- empty group as NULL, so NULL groups are compared as equal.
-- Nothing is committed here: the caller's transaction (ODBC's automatic
-- commit, as a rule) ends the call.
-- The formatted number is the group followed by "-000" up to 999 and by the
-- plain digits (at least four) from 1000 on, as the program formats it.
CREATE OR REPLACE FUNCTION getNoNext (
  pNoCode IN  VARCHAR2,
  pNoBy   IN  VARCHAR2,
  pNoStr  OUT VARCHAR2,
  pNoNext OUT NUMBER
) RETURN NUMBER
IS
  vDigits VARCHAR2(40);
BEGIN
  UPDATE xxNO
     SET NoNext = NoNext + 1,
         UpdDate = SYSDATE
   WHERE NoCode = pNoCode
     AND (NoBy = pNoBy OR (NoBy IS NULL AND pNoBy IS NULL))
  RETURNING NoNext - 1 INTO pNoNext;
  IF SQL%ROWCOUNT = 0 THEN
    BEGIN
      INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate)
      VALUES (pNoCode, pNoBy, 2, SYSDATE, SYSDATE);
      pNoNext := 1;
    EXCEPTION
      WHEN DUP_VAL_ON_INDEX THEN
        UPDATE xxNO
           SET NoNext = NoNext + 1,
               UpdDate = SYSDATE
         WHERE NoCode = pNoCode
           AND (NoBy = pNoBy OR (NoBy IS NULL AND pNoBy IS NULL))
        RETURNING NoNext - 1 INTO pNoNext;
    END;
  END IF;
  vDigits := TO_CHAR(pNoNext, 'FM99999999999999999999');
  IF pNoNext <= 999 THEN
    pNoStr := pNoBy || '-' || LPAD(vDigits, 3, '0');
  ELSE
    pNoStr := pNoBy || LPAD(vDigits, GREATEST(LENGTH(vDigits), 4), '0');
  END IF;
  RETURN 0;
END getNoNext;
/
