-- Fills feedhall2 for the export benchmark (scripts/bench-exports). Needs
-- the model (db/schema.sql), the mapping columns and empty tables, and a
-- MariaDB server with the SEQUENCE engine (seq_1_to_N tables).
--
-- 2021-01-05, the leftover day: 10,000 completed plans (and 500 open ones)
-- of 10 pen lines each over 1,000 pens that all left feed on 2021-01-04, so
-- getdataresi for 2021-01-05 returns 100,000 rows.
--
-- 2021-01-06, a large pen feeding day: 600 completed plans of 5 feed lines
-- and 8 pen lines each, every pen line to a pen of its own; the eighth pen
-- line also names the plan before it in FLPID. getdata for 2021-01-06
-- returns 26,995 rows (24,000 in the first branch, 2,995 in the second:
-- the first plan has no plan before it).

INSERT INTO driver (ID, drivername)
SELECT seq, CONCAT('Driver ', seq) FROM seq_1_to_20;

INSERT INTO bar (id, class)
SELECT seq, CONCAT('Class ', seq % 7) FROM seq_1_to_1000;

INSERT INTO feedp (barid, BNAME, softCowCount, ENABLE)
SELECT seq, CONCAT('Pen ', seq), 50 + seq % 100, 1 FROM seq_1_to_1000;

INSERT INTO barfeedremain (barid, RemainDate, Remain)
SELECT b.seq, d.day, (b.seq % 200) + 0.25
  FROM seq_1_to_1000 b
       CROSS JOIN (SELECT '2021-01-03' AS day UNION ALL SELECT '2021-01-04') d;

-- The leftover day.
INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName, DriverID, lpplanType)
SELECT seq, '2021-01-05', IF(seq <= 10000, 1, 0), 1 + seq % 6,
       CONCAT('TMR', seq DIV 10, '.', seq % 10), 1 + seq % 20, 0
  FROM seq_1_to_10500;

INSERT INTO downloadplandtl2 (PID, Fname, feedtempletId, feedtempletName, cowcount, cowclassname,
                              FBarID, LWEIGHT, ActualWeight, ActualWeightMinus, Intime, processTime)
SELECT p.seq, CONCAT('Pen ', 1 + (p.seq * 10 + k.seq) % 1000), 1, 'Lactation TMR', 60,
       CONCAT('Cow class ', k.seq), 1 + (p.seq * 10 + k.seq) % 1000, 400, 0, 398.5,
       '2021-01-05 06:00:00' + INTERVAL p.seq SECOND, '00:05:00'
  FROM seq_1_to_10500 p
       CROSS JOIN seq_1_to_10 k;

-- The pen feeding day.
INSERT INTO feed (id, feedCode, FNAME, FCLASS, ENABLE, dry)
SELECT seq, CONCAT('F00', seq), ELT(seq, 'Corn silage', 'Alfalfa hay', 'Soybean meal', 'Ground corn', 'Wheat straw'),
       0, 1, 0.3 + seq / 10
  FROM seq_1_to_5;

INSERT INTO feedtemplet (id, TNAME, isDelete, feedtempletCode) VALUES
  (1, 'Lactation TMR', 0, 'R001'),
  (2, 'Dry Cow TMR', 0, 'R002');

INSERT INTO vdl_senddatarecipe (getDate, getTime, RecipeName, GroupTypeCode, GroupTypeName) VALUES
  ('2021-01-06', '2021-01-06 05:00:00', 'Lactation TMR', 'G01', 'Lactating cows'),
  ('2021-01-06', '2021-01-06 05:00:00', 'Dry Cow TMR', 'G02', 'Dry cows');

INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName, DriverID, lpplanType)
SELECT 20000 + seq, '2021-01-06', 1, 1 + seq % 6, CONCAT('TMR', seq, '.', 1 + seq % 3), 1 + seq % 20, 0
  FROM seq_1_to_600;

INSERT INTO downloadplandtl1 (PID, sort, FID, Fname, LWEIGHT, ActualWeightMinus)
SELECT 20000 + p.seq, f.seq, f.seq,
       ELT(f.seq, 'Corn silage', 'Alfalfa hay', 'Soybean meal', 'Ground corn', 'Wheat straw'),
       100 * f.seq + p.seq % 7, 100 * f.seq + p.seq % 7 + p.seq % 3 - 1
  FROM seq_1_to_600 p
       CROSS JOIN seq_1_to_5 f;

INSERT INTO downloadplandtl1_exec (PID, sort, InTime, processTime, ActualWeight, ActualWeightMinus)
SELECT PID, sort, '2021-01-06 00:00:00' + INTERVAL (PID - 20000) * 100 + sort * 10 SECOND, '00:01:30',
       ActualWeightMinus * sort, ActualWeightMinus
  FROM downloadplandtl1
 WHERE PID > 20000;

INSERT INTO downloadplandtl2 (PID, FLPID, Fname, feedtempletId, feedtempletName, cowcount, cowclassname,
                              FBarID, LWEIGHT, ActualWeight, ActualWeightMinus, Intime, processTime, CCountRatio)
SELECT 20000 + p.seq, IF(k.seq = 8 AND p.seq > 1, 20000 + p.seq - 1, NULL),
       CONCAT('Pen ', p.seq, '.', k.seq), 1 + p.seq % 2, IF(p.seq % 2 = 0, 'Lactation TMR', 'Dry Cow TMR'),
       50 + k.seq, 'Lactating', k.seq, 150 + k.seq, 1000 - 100 * k.seq, 149 + k.seq,
       '2021-01-06 00:00:00' + INTERVAL (p.seq * 100 + 60 + k.seq) SECOND, '00:03:00', 100
  FROM seq_1_to_600 p
       CROSS JOIN seq_1_to_8 k;

INSERT INTO vdl_feedgdailycost (getDate, getTime, Group_Name, DeptGroupType_Code, DeptGroupType_Name)
SELECT '2021-01-06', '2021-01-06 05:00:00', Fname, 'G03', 'Fresh cows'
  FROM downloadplandtl2
 WHERE PID > 20000 AND Fname LIKE '%.1';

-- The scale logged every loading and every other delivery.
INSERT INTO recweight (MTime, Weight)
SELECT InTime, ActualWeight FROM downloadplandtl1_exec WHERE PID > 20000;
INSERT INTO recweight (MTime, Weight)
SELECT Intime, ActualWeight FROM downloadplandtl2 WHERE PID > 20000 AND id % 2 = 0;
