#pragma once

// Purchase lines whose codes the summary keeps apart although they look
// alike, look like a total, or look like numbers: item codes that differ by a
// trailing blank, NULL beside the empty code, an item numbered 合計, a
// supplier code with a trailing blank beside the one without, NULL beside the
// empty supplier code, and item and supplier codes a spreadsheet would read
// as numbers. Every code has amounts of its own, so that lines taken from the
// wrong code change a sum. The period is 2000/12/01 to 2000/12/12; one line
// lies after it.

namespace testing_support {

inline const char* const kOddCodeLines = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S1', '甲商行');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('777', '乙商行');
INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('X', 'SP-X', '螺絲', '個');
INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('合計', 'SP-T', '總成', '組');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'P001', 1, 'S1', 'X', 1, 10.01, 10.01);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/02 00:00:00', 'A01', 'P002', 1, 'S1', 'X', 2, 3.33, 6.66);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'P001', 2, 'S1', 'X ', 1, 20.02, 20.02);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/03 00:00:00', 'A01', 'P003', 1, 'S1', NULL, 1, 0.3, 0.3);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/03 00:00:00', 'A01', 'P003', 2, 'S1', '', 1, 4.05, 4.05);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/04 00:00:00', 'A01', 'P004', 1, 'S1', '合計', 1, 500.07, 500.07);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', 'P005', 1, 'S1 ', 'X', 1, 7.77, 7.77);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', 'P005', 2, 'S1 ', 'Y', 1, 2.22, 2.22);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/06 00:00:00', 'A01', 'P006', 1, '777', '-5', 1, 1.5, 1.5);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/06 00:00:00', 'A01', 'P006', 2, '777', '12345', 2, 3, 6);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/06 00:00:00', 'A01', 'P006', 3, '777', '00123', 1, 9.99, 9.99);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/07 00:00:00', 'A01', 'P007', 1, NULL, 'X', 1, 0.5, 0.5);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/07 00:00:00', 'A01', 'P007', 2, '', 'X', 1, 0.25, 0.25);
INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES ('2000/12/20 00:00:00', 'A01', 'P099', 1, 'S1', 'X', 1, 99, 99)
)SQL";

} // namespace testing_support
