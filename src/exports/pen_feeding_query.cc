#include "exports/queries.h"

namespace feedbridge::exports {

// Each branch groups one row per plan, feed line and pen line into one row
// per pen, feed and shift. The columns outside the sums and the grouping are
// taken from one row of the group, as the server picks it; the bridge's
// sessions run without ONLY_FULL_GROUP_BY, whatever the server's own mode.
//
// The per-pen feed weights scale the feed line by the pen's share of the
// load and are rounded per row before they are summed. PCows reads the
// CCountRatio column of the joined pen line, not the inner column of that
// name. Status: 2 when the loaded weights disagree with the feed line,
// else 1 when the scale logged both the pen delivery and the loading, else 3.
// The second branch (pen lines naming the plan in FLPID) compares the loaded
// weight exactly and falls back to a recipe named like the pen.
const std::string_view kPenFeedingQuery = R"sql(SELECT ? AS FarmCode,
       id,
       DATE_FORMAT(FeedDate,'%Y-%m-%d') AS FeedDate,
       Banci,
       BarName,
       GroupTypeCode,
       GroupTypeName,
       CowAmount,
       PCows,
       RecipeCode,
       RecipeName,
       MixBatch,
       DATE_FORMAT(BarStartTime,'%Y-%m-%d %H:%i:%s') AS BarStartTime,
       DATE_FORMAT(BarEndTime,'%Y-%m-%d %H:%i:%s') AS BarEndTime,
       SUM(BarRecipePlanWeight) AS BarRecipePlanWeight,
       SUM(BarRecipeRealWeight) AS BarRecipeRealWeight,
       FeedCode,
       FeedName,
       SUM(ROUND(BarFeedPlanWeight / CCountRatio * BarRecipePlanWeight,2)) AS BarFeedPlanWeight,
       SUM(ROUND(BarFeedRealWeight / aCCountRatio * BarRecipeRealWeight,2)) AS BarFeedRealWeight,
       DATE_FORMAT(FDate,'%Y-%m-%d %H:%i:%s') AS FDate,
       IF(d1fname <> 0,d1fname,IF(ismodify=0,1,3)) AS DStatus,
       UserName,
       UserTrueName
  FROM (SELECT d.id AS id,
               d.Mydate AS FeedDate,
               IF(EXISTS (SELECT 1 FROM recweight r
                           WHERE d2.Intime = r.MTime AND r.Weight = d2.ActualWeight)
                  AND EXISTS (SELECT 1 FROM recweight r
                               WHERE r.MTime = (SELECT dee.intime FROM downloadplandtl1_exec dee WHERE dee.pid = d1.pid AND dee.sort= d1.sort)
                                 AND r.Weight = (SELECT dee.ActualWeight FROM downloadplandtl1_exec dee WHERE dee.pid = d1.pid AND dee.sort= d1.sort)),
                  0, 3) AS ismodify,
               IF(ABS((SELECT SUM(de.ActualWeightMinus) FROM downloadplandtl1_exec de WHERE de.PID = d1.PID AND de.sort = d1.sort)
                      - (SELECT SUM(de.ActualWeightMinus) FROM downloadplandtl1 de WHERE de.PID = d1.PID AND de.sort = d1.sort)) < 1,
                  0, 2) AS d1fname,
               CASE WHEN (d.Times = 1) OR (d.Times = 2) THEN 1 WHEN (d.Times = 3) OR (d.Times = 4) THEN 2 WHEN (d.Times = 5) OR (d.Times = 6) THEN 3 END AS Banci,
               d2.Fname AS BarName,
               IFNULL((SELECT DeptGroupType_Code FROM vdl_feedgdailycost WHERE Group_Name=d2.Fname ORDER BY id DESC LIMIT 1),
                      (SELECT GroupTypeCode FROM vdl_senddatarecipe WHERE RecipeName =d2.feedtempletName ORDER BY id DESC LIMIT 1)) AS GroupTypeCode,
               IFNULL((SELECT DeptGroupType_Name FROM vdl_feedgdailycost WHERE Group_Name=d2.Fname ORDER BY id DESC LIMIT 1),
                      (SELECT GroupTypeName FROM vdl_senddatarecipe WHERE RecipeName =d2.feedtempletName ORDER BY id DESC LIMIT 1)) AS GroupTypeName,
               d2.cowcount AS CowAmount,
               d2.cowcount*CCountRatio/100 AS PCows,
               (SELECT feedtempletCode FROM feedtemplet WHERE id = d2.feedtempletId) AS RecipeCode,
               d2.feedtempletName AS RecipeName,
               CEIL(SUBSTRING_INDEX(d.ProjName, '.', -1)) AS MixBatch,
               IFNULL(DATE_SUB(d2.Intime, INTERVAL d2.processTime HOUR_SECOND),d2.intime) AS BarStartTime,
               d2.Intime AS BarEndTime,
               d2.LWEIGHT AS BarRecipePlanWeight,
               d2.ActualWeightMinus AS BarRecipeRealWeight,
               feed.feedcode AS FeedCode,
               d1.Fname AS FeedName,
               d1.LWEIGHT AS BarFeedPlanWeight,
               d1.ActualWeightMinus AS BarFeedRealWeight,
               NOW() AS FDate,
               driver.ID AS UserName,
               driver.drivername AS UserTrueName,
               (SELECT SUM(dd1.lweight) FROM downloadplandtl1 dd1 INNER JOIN downloadedplan dd ON dd1.PID = dd.id WHERE dd1.PID = d.ID AND dd.IsCompleted = 1) AS CCountRatio,
               (SELECT SUM(ActualWeightMinus) FROM downloadplandtl1 dd1 INNER JOIN downloadedplan dd ON dd1.PID = dd.id WHERE dd1.PID = d.ID AND dd.IsCompleted = 1) AS aCCountRatio
          FROM downloadedplan d
               INNER JOIN downloadplandtl1 d1 ON d.id = d1.PID
               INNER JOIN downloadplandtl2 d2 ON d.id = d2.PID
               INNER JOIN feed ON d1.FID=feed.id
               LEFT JOIN driver ON d.DriverID = driver.ID
         WHERE d.Mydate = ? AND d.IsCompleted = 1) a
 GROUP BY BarName,FeedName,banci
UNION ALL
SELECT ? AS FarmCode,
       id,
       DATE_FORMAT(FeedDate,'%Y-%m-%d') AS FeedDate,
       Banci,
       BarName,
       GroupTypeCode,
       GroupTypeName,
       CowAmount,
       PCows,
       RecipeCode,
       RecipeName,
       MixBatch,
       DATE_FORMAT(BarStartTime,'%Y-%m-%d %H:%i:%s') AS BarStartTime,
       DATE_FORMAT(BarEndTime,'%Y-%m-%d %H:%i:%s') AS BarEndTime,
       SUM(BarRecipePlanWeight) AS BarRecipePlanWeight,
       SUM(BarRecipeRealWeight) AS BarRecipeRealWeight,
       FeedCode,
       FeedName,
       SUM(ROUND(BarFeedPlanWeight / CCountRatio * BarRecipePlanWeight,2)) AS BarFeedPlanWeight,
       SUM(ROUND(BarFeedRealWeight / aCCountRatio * BarRecipeRealWeight,2)) AS BarFeedRealWeight,
       DATE_FORMAT(FDate,'%Y-%m-%d %H:%i:%s') AS FDate,
       IF(d1fname <> 0,d1fname,IF(ismodify=0,1,3)) AS DStatus,
       UserName,
       UserTrueName
  FROM (SELECT d.id AS id,
               d.Mydate AS FeedDate,
               IF(EXISTS (SELECT 1 FROM recweight r
                           WHERE d2.Intime = r.MTime AND r.Weight = d2.ActualWeight)
                  AND EXISTS (SELECT 1 FROM recweight r
                               WHERE r.MTime = (SELECT dee.intime FROM downloadplandtl1_exec dee WHERE dee.pid = d1.pid AND dee.sort= d1.sort)
                                 AND r.Weight = (SELECT dee.ActualWeight FROM downloadplandtl1_exec dee WHERE dee.pid = d1.pid AND dee.sort= d1.sort)),
                  0, 3) AS ismodify,
               IF((SELECT SUM(de.ActualWeightMinus) FROM downloadplandtl1_exec de WHERE de.PID = d1.PID AND de.sort = d1.sort)
                  = (SELECT SUM(de.ActualWeightMinus) FROM downloadplandtl1 de WHERE de.PID = d1.PID AND de.sort = d1.sort),
                  0, 2) AS d1fname,
               CASE WHEN (d.Times = 1) OR (d.Times = 2) THEN 1 WHEN (d.Times = 3) OR (d.Times = 4) THEN 2 WHEN (d.Times = 5) OR (d.Times = 6) THEN 3 END AS Banci,
               d2.Fname AS BarName,
               IFNULL((SELECT DeptGroupType_Code FROM vdl_feedgdailycost WHERE Group_Name=d2.Fname ORDER BY id DESC LIMIT 1),
                      (SELECT GroupTypeCode FROM vdl_senddatarecipe WHERE RecipeName =d2.Fname ORDER BY id DESC LIMIT 1)) AS GroupTypeCode,
               IFNULL((SELECT DeptGroupType_Name FROM vdl_feedgdailycost WHERE Group_Name=d2.Fname ORDER BY id DESC LIMIT 1),
                      (SELECT GroupTypeName FROM vdl_senddatarecipe WHERE RecipeName =d2.Fname ORDER BY id DESC LIMIT 1)) AS GroupTypeName,
               d2.cowcount AS CowAmount,
               d2.cowcount*CCountRatio/100 AS PCows,
               (SELECT feedtempletCode FROM feedtemplet WHERE id = d2.feedtempletId) AS RecipeCode,
               d2.feedtempletName AS RecipeName,
               CEIL(SUBSTRING_INDEX(d.ProjName, '.', -1)) AS MixBatch,
               IFNULL(DATE_SUB(d2.Intime, INTERVAL d2.processTime HOUR_SECOND),d2.intime) AS BarStartTime,
               d2.Intime AS BarEndTime,
               d2.LWEIGHT AS BarRecipePlanWeight,
               d2.ActualWeightMinus AS BarRecipeRealWeight,
               feed.feedcode AS FeedCode,
               d1.Fname AS FeedName,
               d1.LWEIGHT AS BarFeedPlanWeight,
               d1.ActualWeightMinus AS BarFeedRealWeight,
               NOW() AS FDate,
               driver.ID AS UserName,
               driver.drivername AS UserTrueName,
               (SELECT SUM(dd1.lweight) FROM downloadplandtl1 dd1 INNER JOIN downloadedplan dd ON dd1.PID = dd.id WHERE dd1.PID = d.ID AND dd.IsCompleted = 1) AS CCountRatio,
               (SELECT SUM(ActualWeightMinus) FROM downloadplandtl1 dd1 INNER JOIN downloadedplan dd ON dd1.PID = dd.id WHERE dd1.PID = d.ID AND dd.IsCompleted = 1) AS aCCountRatio
          FROM downloadedplan d
               INNER JOIN downloadplandtl1 d1 ON d.id = d1.PID
               INNER JOIN downloadplandtl2 d2 ON d.id = d2.FLPID
               INNER JOIN feed ON d1.FID=feed.id
               LEFT JOIN driver ON d.DriverID = driver.ID
         WHERE d.Mydate = ? AND d.IsCompleted = 1) a
 GROUP BY BarName,FeedName,banci)sql";

}  // namespace feedbridge::exports
