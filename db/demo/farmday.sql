-- Demo farm day: the mixer work of 2021-01-05 and the leftovers of the day
-- before, for the three exports (getdata, getdatamix, getdataresi).
--
-- Load it into a fresh feedhall2 after db/schema.sql, db/procedures.sql and
-- the four platform mapping columns (run "feedbridge -a getstate" first):
--
--   mariadb -h <host> -P 3326 -u <user> -p feedhall2 < db/demo/farmday.sql
--
-- It expects empty tables (fixed ids). The imports' example files refer to
-- the same feeds (by code), recipe templates and pens (by name); importing
-- them afterwards fills the staging tables from which the exports take the
-- group types.
--
-- Morning (shift 1): load TMR1.1 of Lactation TMR for Pen 1 Fresh and Pen 2
-- High, load TMR1.2 of Dry Cow TMR for Pen 3 Dry. Afternoon (shift 2): load
-- TMR2.1 of Lactation TMR. Evening (shift 3): load TMR3.1 is planned but
-- not completed, so no export reports it.

INSERT INTO driver (ID, drivername) VALUES
  (1, 'Wang Wei'),
  (2, 'Li Na');

INSERT INTO feed (id, feedCode, FNAME, FCLASS, ENABLE, dry) VALUES
  (1, 'F001', 'Corn silage', 0, 1, 0.3300),
  (2, 'F002', 'Alfalfa hay', 0, 1, 0.8900),
  (3, 'F003', 'Soybean meal', 0, 1, 0.8900),
  (4, 'F004', 'Ground corn', 0, 1, 0.8800);

INSERT INTO feedtemplet (id, TNAME, isDelete, feedtempletCode) VALUES
  (1, 'Lactation TMR', 0, 'R001'),
  (2, 'Dry Cow TMR', 0, 'R002');

INSERT INTO bar (id, class) VALUES
  (1, 'Fresh cows'),
  (2, 'High producers'),
  (3, 'Dry cows');

INSERT INTO feedp (id, barid, BNAME, softCowCount, ENABLE) VALUES
  (1, 1, 'Pen 1 Fresh', 60, 1),
  (2, 2, 'Pen 2 High', 140, 1),
  (3, 3, 'Pen 3 Dry', 40, 1);

INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName, DriverID, lpplanType) VALUES
  (1, '2021-01-05', 1, 1, 'TMR1.1', 1, 0),
  (2, '2021-01-05', 1, 2, 'TMR1.2', 2, 0),
  (3, '2021-01-05', 1, 3, 'TMR2.1', 1, 0),
  (4, '2021-01-05', 0, 5, 'TMR3.1', 2, 0);

-- Feed lines: planned (LWEIGHT) and loaded (ActualWeightMinus) kilograms.
INSERT INTO downloadplandtl1 (PID, sort, FID, Fname, LWEIGHT, ActualWeightMinus) VALUES
  (1, 1, 1, 'Corn silage', 2400.00, 2412.00),
  (1, 2, 2, 'Alfalfa hay', 600.00, 596.50),
  (1, 3, 3, 'Soybean meal', 400.00, 401.20),
  (1, 4, 4, 'Ground corn', 600.00, 598.00),
  (2, 1, 1, 'Corn silage', 500.00, 505.00),
  (2, 2, 2, 'Alfalfa hay', 500.00, 497.00),
  (3, 1, 1, 'Corn silage', 1800.00, 1795.00),
  (3, 2, 2, 'Alfalfa hay', 450.00, 452.00),
  (3, 3, 3, 'Soybean meal', 300.00, 299.40),
  (3, 4, 4, 'Ground corn', 450.00, 451.00),
  (4, 1, 1, 'Corn silage', 500.00, 0.00),
  (4, 2, 2, 'Alfalfa hay', 500.00, 0.00);

-- Loading records: the mixer scale's total after the feed (ActualWeight),
-- the feed's own weight and how long loading it took.
INSERT INTO downloadplandtl1_exec (PID, sort, InTime, processTime, ActualWeight, ActualWeightMinus) VALUES
  (1, 1, '2021-01-05 05:42:10', '00:06:40', 2412.00, 2412.00),
  (1, 2, '2021-01-05 05:49:30', '00:04:15', 3008.50, 596.50),
  (1, 3, '2021-01-05 05:53:05', '00:02:20', 3409.70, 401.20),
  (1, 4, '2021-01-05 05:57:40', '00:03:05', 4007.70, 598.00),
  (2, 1, '2021-01-05 06:31:00', '00:02:30', 505.00, 505.00),
  (2, 2, '2021-01-05 06:38:45', '00:05:10', 1002.00, 497.00),
  (3, 1, '2021-01-05 14:12:00', '00:05:30', 1795.00, 1795.00),
  (3, 2, '2021-01-05 14:18:20', '00:03:50', 2247.00, 452.00),
  (3, 3, '2021-01-05 14:21:40', '00:02:00', 2546.40, 299.40),
  (3, 4, '2021-01-05 14:25:30', '00:02:45', 2997.40, 451.00);

-- Pen deliveries: planned and delivered kilograms, the scale's weight when
-- the delivery ended (ActualWeight), its end time and duration.
INSERT INTO downloadplandtl2 (PID, FLPID, Fname, feedtempletId, feedtempletName, cowcount, cowclassname,
                              FBarID, LWEIGHT, ActualWeight, ActualWeightMinus, Intime, processTime, CCountRatio) VALUES
  (1, NULL, 'Pen 1 Fresh', 1, 'Lactation TMR', 60, 'Fresh cows', 1, 1200.00, 2805.70, 1202.00, '2021-01-05 06:10:00', '00:06:00', 100.00),
  (1, NULL, 'Pen 2 High', 1, 'Lactation TMR', 140, 'High producers', 2, 2800.00, 0.00, 2805.70, '2021-01-05 06:24:30', '00:12:30', 100.00),
  (2, NULL, 'Pen 3 Dry', 2, 'Dry Cow TMR', 40, 'Dry cows', 3, 1000.00, 0.00, 1002.00, '2021-01-05 06:50:00', '00:07:00', 100.00),
  (3, NULL, 'Pen 1 Fresh', 1, 'Lactation TMR', 60, 'Fresh cows', 1, 900.00, 2098.40, 899.00, '2021-01-05 14:36:00', '00:05:00', 100.00),
  (3, NULL, 'Pen 2 High', 1, 'Lactation TMR', 140, 'High producers', 2, 2100.00, 0.00, 2098.40, '2021-01-05 14:47:15', '00:10:15', 100.00),
  (4, NULL, 'Pen 1 Fresh', 1, 'Lactation TMR', 60, 'Fresh cows', 1, 500.00, 0.00, 0.00, NULL, NULL, 100.00),
  (4, NULL, 'Pen 3 Dry', 2, 'Dry Cow TMR', 40, 'Dry cows', 3, 500.00, 0.00, 0.00, NULL, NULL, 100.00);

-- Scale readings logged by the mixer: every loading and every delivery of
-- the day, except the afternoon delivery to Pen 1 Fresh (its status is 3).
INSERT INTO recweight (MTime, Weight) VALUES
  ('2021-01-05 05:42:10', 2412.00),
  ('2021-01-05 05:49:30', 3008.50),
  ('2021-01-05 05:53:05', 3409.70),
  ('2021-01-05 05:57:40', 4007.70),
  ('2021-01-05 06:10:00', 2805.70),
  ('2021-01-05 06:24:30', 0.00),
  ('2021-01-05 06:31:00', 505.00),
  ('2021-01-05 06:38:45', 1002.00),
  ('2021-01-05 06:50:00', 0.00),
  ('2021-01-05 14:12:00', 1795.00),
  ('2021-01-05 14:18:20', 2247.00),
  ('2021-01-05 14:21:40', 2546.40),
  ('2021-01-05 14:25:30', 2997.40),
  ('2021-01-05 14:47:15', 0.00);

-- What each pen left on 2021-01-04, weighed back the next morning.
INSERT INTO barfeedremain (barid, RemainDate, Remain) VALUES
  (1, '2021-01-04', 85.50),
  (2, '2021-01-04', 142.00),
  (3, '2021-01-04', 22.00);
