-- Suite database, SQLite. Dates are text "YYYY/MM/DD hh:mm:ss" so that they
-- compare and sort with the program's date literals.
CREATE TABLE Sin (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  SPODate   datetime,
  SInDate   datetime,
  SinNo     varchar(20),
  DeptNo    varchar(10),
  SuppNo    varchar(20),
  SlipType  varchar(4),
  TaxRate   numeric(6,4),
  Paid      varchar(1),
  ItemNo    integer,
  STKNo     varchar(30),
  InQty     numeric(14,4),
  Unit      varchar(10),
  DUnit     varchar(10),
  DSpec     varchar(80),
  InPrice   numeric(14,4),
  InAmt     numeric(16,4),
  InvNo     varchar(20),
  UQty      numeric(14,4),
  UUnit     varchar(10),
  STKFlag   varchar(2),
  LTYPE     varchar(2),
  QryQty    numeric(14,4),
  RcvQty    numeric(14,4),
  Remark    varchar(255),
  UserID    varchar(20),
  UpdUserID varchar(20),
  SlipDate  datetime,
  SendDate  datetime,
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);
CREATE INDEX ix_Sin_SInDate ON Sin (SInDate);
CREATE INDEX ix_Sin_SuppNo ON Sin (SuppNo, STKNo);
CREATE INDEX ix_Sin_STKNo ON Sin (STKNo);
CREATE INDEX ix_Sin_DeptNo ON Sin (DeptNo);
CREATE INDEX ix_Sin_SinNo ON Sin (SinNo);
-- Covers the purchase summary's aggregate over a period: the totals come from
-- the index alone, without visiting the table's rows.
CREATE INDEX ix_Sin_Totals ON Sin (SInDate, SuppNo, STKNo, InQty, InAmt);

CREATE TABLE Supp (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  SuppNo    varchar(20) NOT NULL UNIQUE,
  SuppName  varchar(80),
  SuppSName varchar(40),
  taxrate   numeric(6,4),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE STK (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  STKNo     varchar(30) NOT NULL UNIQUE,
  STKNo_S   varchar(30),
  STKName   varchar(80),
  STKDscp   varchar(120),
  Unit      varchar(10),
  buyprice  numeric(14,4),
  MinBuy    numeric(14,4),
  InTax     varchar(1),
  DUnit     varchar(10),
  UQty      numeric(14,4),
  SuppNo    varchar(20),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);
CREATE INDEX ix_STK_SuppNo ON STK (SuppNo);

CREATE TABLE Corp (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  CompNo    varchar(10) NOT NULL UNIQUE,
  CompName  varchar(80),
  CompSName varchar(40),
  DeptNo    varchar(10),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE Acct (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  AcctNo    varchar(20) NOT NULL UNIQUE,
  AcctName  varchar(80),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE CUST (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  CUSTNO    varchar(20) NOT NULL UNIQUE,
  CUSTNAME  varchar(80),
  CUSTSNAME varchar(40),
  CSales    varchar(20),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE PSTAFF (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  PerNo     varchar(20) NOT NULL UNIQUE,
  PName     varchar(40),
  Title     varchar(40),
  DeptNo    varchar(10),
  WageType  varchar(3),
  BasWage   numeric(14,4),
  AccPay    numeric(14,4),
  AddPay    numeric(14,4),
  WorkHour  numeric(6,2),
  HourPay   numeric(14,4),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE Bank (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  BankNo    varchar(20) NOT NULL UNIQUE,
  BankName  varchar(80),
  BankSName varchar(40),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE PItem (
  RNo       INTEGER PRIMARY KEY AUTOINCREMENT,
  WageNo    varchar(10) NOT NULL UNIQUE,
  WageName  varchar(40),
  PUnit     varchar(10),
  PPrice    numeric(14,4),
  Remark    varchar(255),
  RefPrice  varchar(1),
  PYes      varchar(2),
  PChgM1    numeric(10,4), PChgM2 numeric(10,4), PChgM3 numeric(10,4), PChgM4 numeric(10,4),
  PChgD1    numeric(10,4), PChgD2 numeric(10,4), PChgD3 numeric(10,4), PChgD4 numeric(10,4),
  FileDate  datetime,
  UpdDate   datetime,
  EditInfo  varchar(40),
  EditTime  datetime
);

CREATE TABLE xxPARAM (
  RNo        INTEGER PRIMARY KEY AUTOINCREMENT,
  ParamID    varchar(40) NOT NULL UNIQUE,
  ParamValue varchar(255),
  FileDate   datetime,
  UpdDate    datetime
);

CREATE TABLE xxCODE (
  RNo      INTEGER PRIMARY KEY AUTOINCREMENT,
  CodeType varchar(20) NOT NULL,
  Code     varchar(20) NOT NULL,
  Dscp     varchar(80),
  FileDate datetime,
  UpdDate  datetime,
  UNIQUE (CodeType, Code)
);

CREATE TABLE xxAPLOG (
  RNo      INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID   varchar(20),
  LoginWS  varchar(255),
  ProgID   varchar(20),
  ActionID varchar(255),
  LogMsg   varchar(1000),
  Remark   varchar(255) DEFAULT '',
  FileDate datetime
);
CREATE INDEX ix_xxAPLOG_FileDate ON xxAPLOG (FileDate);

CREATE TABLE xxNO (
  RNo      INTEGER PRIMARY KEY AUTOINCREMENT,
  NoCode   varchar(20) NOT NULL,
  NoBy     varchar(20) NOT NULL,
  NoNext   integer NOT NULL DEFAULT 1,
  FileDate datetime,
  UpdDate  datetime,
  UNIQUE (NoCode, NoBy)
);
