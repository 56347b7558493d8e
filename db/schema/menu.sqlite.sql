-- Menu system's database, SQLite: users, rights per group and program, groups.
CREATE TABLE KV_User (
  RNo        INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID     varchar(20) NOT NULL UNIQUE,
  UserName   varchar(40),
  UserPwd    varchar(255),
  GrpID      varchar(20),
  PwdUpdDate datetime,
  FileDate   datetime,
  UpdDate    datetime
);

CREATE TABLE KV_Right (
  RNo      INTEGER PRIMARY KEY AUTOINCREMENT,
  GrpID    varchar(20) NOT NULL,
  ProgID   varchar(20) NOT NULL,
  RFlag    varchar(1),
  AFlag    varchar(1),
  DFlag    varchar(1),
  UFlag    varchar(1),
  QFlag    varchar(1),
  PFlag    varchar(1),
  FileDate datetime,
  UpdDate  datetime,
  UNIQUE (GrpID, ProgID)
);

CREATE TABLE KV_grp (
  RNo      INTEGER PRIMARY KEY AUTOINCREMENT,
  GrpID    varchar(20) NOT NULL UNIQUE,
  GrpName  varchar(40),
  Remark   varchar(255),
  FileDate datetime,
  UpdDate  datetime
);
