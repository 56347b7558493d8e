-- The message catalogue (KVMSG.MDB).
CREATE TABLE Msg (
  MsgID   varchar(30) NOT NULL PRIMARY KEY,
  MsgText text
);
