-- Model of the mixing system's feed-management database "feedhall2", as far
-- as the bridge reads and writes it. The four platform mapping columns
-- (feed.vdlFeedName, feedp.vdlFeedpName, feedtemplet.feedtempletCode,
-- feedtemplet.vdlFeedtempletName) are not here: the getstate action adds them.

-- Mixer plans: one row per mixer load.
CREATE TABLE downloadedplan (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Mydate DATE NOT NULL,
  IsCompleted TINYINT NOT NULL DEFAULT 0,
  Times INT NULL,
  ProjName VARCHAR(50) NULL,
  DriverID INT NULL,
  lpplanType INT NOT NULL DEFAULT 0,
  KEY idx_mydate (Mydate, IsCompleted)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Feed lines of a plan, in loading order (sort).
CREATE TABLE downloadplandtl1 (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  PID INT NOT NULL,
  sort INT NOT NULL,
  FID INT NULL,
  Fname VARCHAR(50) NULL,
  LWEIGHT DECIMAL(10,2) NULL,
  ActualWeightMinus DECIMAL(10,2) NULL,
  KEY idx_pid (PID, sort)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Loading records of the feed lines, as the mixer scale logged them.
CREATE TABLE downloadplandtl1_exec (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  PID INT NOT NULL,
  sort INT NOT NULL,
  InTime DATETIME NULL,
  processTime TIME NULL,
  ActualWeight DECIMAL(10,2) NULL,
  ActualWeightMinus DECIMAL(10,2) NULL,
  KEY idx_pid (PID, sort)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Pen deliveries. FLPID names the plan whose load this delivery carries
-- when it is not the plan of PID. CCountRatio is the share of the pen's cows
-- (in percent) that this delivery feeds.
CREATE TABLE downloadplandtl2 (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  PID INT NOT NULL,
  FLPID INT NULL,
  Fname VARCHAR(50) NULL,
  feedtempletId INT NULL,
  feedtempletName VARCHAR(50) NULL,
  cowcount INT NULL,
  cowclassname VARCHAR(50) NULL,
  FBarID INT NULL,
  LWEIGHT DECIMAL(10,2) NULL,
  ActualWeight DECIMAL(10,2) NULL,
  ActualWeightMinus DECIMAL(10,2) NULL,
  Intime DATETIME NULL,
  processTime TIME NULL,
  CCountRatio DECIMAL(6,2) NOT NULL DEFAULT 100.00,
  KEY idx_pid (PID),
  KEY idx_flpid (FLPID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Scale readings.
CREATE TABLE recweight (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  MTime DATETIME NOT NULL,
  Weight DECIMAL(10,2) NOT NULL,
  KEY idx_mtime (MTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE driver (
  ID INT NOT NULL PRIMARY KEY,
  drivername VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Pens as the barn knows them, and what each left over per day.
CREATE TABLE bar (
  id INT NOT NULL PRIMARY KEY,
  class VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE barfeedremain (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  barid INT NOT NULL,
  RemainDate DATE NOT NULL,
  Remain DECIMAL(10,2) NULL,
  KEY idx_bar_date (barid, RemainDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Master data.
CREATE TABLE feedclass (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  FCNAME VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE cowclass (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CLASSNAME VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE feed (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  feedCode VARCHAR(50) NULL,
  FNAME VARCHAR(50) NULL,
  FCLASS INT NOT NULL DEFAULT 0,
  ENABLE TINYINT NOT NULL DEFAULT 1,
  dry DECIMAL(10,4) NULL,
  KEY idx_feedcode (feedCode)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE feedtemplet (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  TNAME VARCHAR(50) NULL,
  isDelete TINYINT NOT NULL DEFAULT 0,
  OWNER VARCHAR(50) NULL,
  REMARK VARCHAR(100) NULL,
  CCID INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE ftdetail (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  FTID INT NULL,
  FID INT NULL,
  FWEIGHT DECIMAL(10,2) NULL,
  packageSumWeight DECIMAL(10,2) NULL,
  sort INT NULL,
  autosecond INT NULL,
  autosecondname VARCHAR(20) NULL,
  feedgroup VARCHAR(50) NULL,
  fname VARCHAR(50) NULL,
  KEY idx_ftid (FTID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE feedp (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  barid INT NULL,
  BNAME VARCHAR(50) NULL,
  softCowCount INT NULL,
  ENABLE TINYINT NOT NULL DEFAULT 1,
  KEY idx_barid (barid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Staging tables of the imports: one row per record of an exchange file,
-- under the working date (getDate) and the time of staging (getTime).
CREATE TABLE vdl_senddatarecipe (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  getDate DATE NOT NULL,
  getTime DATETIME NOT NULL,
  FarmCode VARCHAR(50) NULL,
  RecipeCode VARCHAR(50) NULL,
  RecipeName VARCHAR(50) NULL,
  RecipeVersion VARCHAR(50) NULL,
  GroupTypeCode VARCHAR(50) NULL,
  GroupTypeName VARCHAR(50) NULL,
  RecipeType INT NULL,
  FeedCode VARCHAR(50) NULL,
  FeedName VARCHAR(50) NULL,
  DryMatter DECIMAL(10,4) NULL,
  JiaobanOrder INT NULL,
  JiaobanTime DECIMAL(10,2) NULL,
  BDWeight DECIMAL(10,2) NULL,
  BDTime DECIMAL(10,2) NULL,
  FeedWeight DECIMAL(10,2) NULL,
  FeedWeightRate DECIMAL(10,4) NULL,
  StartDate DATETIME NULL,
  LastAdjDate DATETIME NULL,
  FDate DATETIME NULL,
  DStatus VARCHAR(10) NULL,
  UserName VARCHAR(50) NULL,
  UserTrueName VARCHAR(50) NULL,
  KEY idx_getdate (getDate),
  KEY idx_recipename (RecipeName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE vdl_senddatafeed (
  getDate DATE NOT NULL,
  getTime DATETIME NOT NULL,
  FarmCode VARCHAR(50) NULL,
  FeedCode VARCHAR(50) NULL,
  FeedName VARCHAR(50) NULL,
  Goods_Spec VARCHAR(50) NULL,
  Goods_Unit VARCHAR(20) NULL,
  Class2_Name VARCHAR(50) NULL,
  FDate DATETIME NULL,
  DStatus INT NULL,
  UserName VARCHAR(50) NULL,
  UserTrueName VARCHAR(50) NULL,
  KEY idx_getdate (getDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE vdl_feedgdailycost (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  getDate DATE NOT NULL,
  getTime DATETIME NOT NULL,
  FarmCode VARCHAR(50) NULL,
  GDailyCostListID BIGINT NULL,
  FeedName VARCHAR(50) NULL,
  FeedTMR_Date DATETIME NULL,
  DeptGroupType_Code VARCHAR(50) NULL,
  DeptGroupType_Name VARCHAR(50) NULL,
  Group_Name VARCHAR(50) NULL,
  RealCowAmount INT NULL,
  PCows INT NULL,
  FeedCowAmount INT NULL,
  FeedRecipe_Code VARCHAR(50) NULL,
  FeedRecipe_Verson VARCHAR(50) NULL,
  FeedRecipe_Name VARCHAR(50) NULL,
  FeedWeight DECIMAL(10,2) NULL,
  AverageDMIasRecipe DECIMAL(10,2) NULL,
  FeedBanciPlan INT NULL,
  Banci1Rate DECIMAL(6,2) NULL,
  Banci2Rate DECIMAL(6,2) NULL,
  Banci3Rate DECIMAL(6,2) NULL,
  Banci4Rate DECIMAL(6,2) NULL,
  StatusID INT NULL,
  StatusText VARCHAR(50) NULL,
  OrderNum INT NULL,
  Remark VARCHAR(200) NULL,
  Creator VARCHAR(50) NULL,
  CreateDate DATETIME NULL,
  KEY idx_getdate (getDate),
  KEY idx_group (Group_Name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
