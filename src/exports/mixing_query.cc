#include "exports/queries.h"

namespace feedbridge::exports {

// Each branch gives one row per recipe name, shift, batch and feed name. The
// recipe comes from one pen line of each plan of the day that is not of plan
// type 1: in the first branch the plan's own pen line, in the second the
// pen line that names the plan in FLPID. Feed lines without a loading record
// still give a row. Columns outside the sums and the grouping are taken from
// one row of the group, as the server picks it (the bridge's sessions run
// without ONLY_FULL_GROUP_BY, whatever the server's own mode). The first branch leaves
// out the "add feed" lines (需加料); the second keeps them.
const std::string_view kMixingQuery = R"sql(SELECT ? AS FarmCode,
       DATE_FORMAT(MixDate,'%Y-%m-%d') AS MixDate,
       RecipeCode,
       RecipeName,
       GroupTypeCode,
       GroupTypeName,
       Banci,
       MixBatch,
       DATE_FORMAT(MixStartTime,'%Y-%m-%d %H:%i:%s') AS MixStartTime,
       DATE_FORMAT(MixEndTime,'%Y-%m-%d %H:%i:%s') AS MixEndTime,
       MixRound,
       DATE_FORMAT(OutFeedTime,'%Y-%m-%d %H:%i:%s') AS OutFeedTime,
       SUM(FeedWeightTotal) AS FeedWeightTotal,
       FeedOrder,
       FeedCode,
       FeedName,
       FeedDryMatter,
       DATE_FORMAT(FeedAddTime,'%Y-%m-%d %H:%i:%s') AS FeedAddTime,
       SUM(RecipeWeight) AS RecipeWeight,
       SUM(SystemWeight) AS SystemWeight,
       DATE_FORMAT(FDate,'%Y-%m-%d %H:%i:%s') AS FDate,
       DStatus,
       UserName,
       UserTrueName
  FROM (SELECT d.Mydate AS MixDate,
               IFNULL((SELECT feedtempletCode FROM feedtemplet WHERE id = d2.feedtempletId),'') AS RecipeCode,
               d2.feedtempletName AS RecipeName,
               (SELECT GroupTypeCode FROM vdl_senddatarecipe WHERE RecipeName=d2.feedtempletName ORDER BY id DESC LIMIT 1) AS GroupTypeCode,
               (SELECT GroupTypeName FROM vdl_senddatarecipe WHERE RecipeName=d2.feedtempletName ORDER BY id DESC LIMIT 1) AS GroupTypeName,
               CASE WHEN (d.Times = 1) OR (d.Times = 2) THEN 1 WHEN (d.Times = 3) OR (d.Times = 4) THEN 2 WHEN (d.Times = 5) OR (d.Times = 6) THEN 3 END AS Banci,
               CEIL(SUBSTRING_INDEX(d.ProjName,'.', -1)) AS MixBatch,
               (SELECT MIN(downloadplandtl1_exec.InTime) FROM downloadplandtl1_exec WHERE downloadplandtl1_exec.PID = d.id GROUP BY d.id) AS MixStartTime,
               (SELECT MAX(downloadplandtl1_exec.InTime) FROM downloadplandtl1_exec WHERE downloadplandtl1_exec.PID = d.id GROUP BY d.id) AS MixEndTime,
               '' AS MixRound,
               d1exe.InTime AS OutFeedTime,
               (SELECT SUM(downloadplandtl1.ActualWeightMinus) FROM downloadplandtl1 WHERE downloadplandtl1.PID = d.id GROUP BY d.id) AS FeedWeightTotal,
               d1exe.sort AS FeedOrder,
               feed.feedcode AS FeedCode,
               d1.Fname AS FeedName,
               feed.dry AS FeedDryMatter,
               IFNULL(DATE_SUB(d1exe.Intime, INTERVAL d1exe.processTime HOUR_SECOND),d1exe.Intime) AS FeedAddTime,
               d1.LWEIGHT AS RecipeWeight,
               d1.ActualWeightMinus AS SystemWeight,
               NOW() AS FDate,
               1 AS DStatus,
               driver.ID AS UserName,
               driver.drivername AS UserTrueName
          FROM downloadplandtl1 d1
               LEFT JOIN downloadedplan d ON d.id = d1.PID
               LEFT JOIN downloadplandtl1_exec d1exe ON d1.PID = d1exe.PID AND d1.SORT=d1exe.SORT
               LEFT JOIN driver ON d.DriverID = driver.ID
               LEFT JOIN feed ON d1.FID = feed.ID
               LEFT JOIN (SELECT downloadplandtl2.*
                            FROM downloadplandtl2
                                 JOIN downloadedplan ON downloadplandtl2.pid=downloadedplan.id
                           WHERE downloadedplan.lpplanType!=1 AND downloadedplan.Mydate= ?
                           GROUP BY pid) d2 ON d2.pid=d.id
         WHERE d.Mydate = ? AND d.IsCompleted = 1) a
 WHERE FeedName != '需加料'
 GROUP BY RecipeName,Banci,MixBatch,feedname
UNION ALL
SELECT ? AS FarmCode,
       DATE_FORMAT(MixDate,'%Y-%m-%d') AS MixDate,
       RecipeCode,
       RecipeName,
       GroupTypeCode,
       GroupTypeName,
       Banci,
       MixBatch,
       DATE_FORMAT(MixStartTime,'%Y-%m-%d %H:%i:%s') AS MixStartTime,
       DATE_FORMAT(MixEndTime,'%Y-%m-%d %H:%i:%s') AS MixEndTime,
       MixRound,
       DATE_FORMAT(OutFeedTime,'%Y-%m-%d %H:%i:%s') AS OutFeedTime,
       SUM(FeedWeightTotal) AS FeedWeightTotal,
       FeedOrder,
       FeedCode,
       FeedName,
       FeedDryMatter,
       DATE_FORMAT(FeedAddTime,'%Y-%m-%d %H:%i:%s') AS FeedAddTime,
       SUM(RecipeWeight) AS RecipeWeight,
       SUM(SystemWeight) AS SystemWeight,
       DATE_FORMAT(FDate,'%Y-%m-%d %H:%i:%s') AS FDate,
       DStatus,
       UserName,
       UserTrueName
  FROM (SELECT d.Mydate AS MixDate,
               IFNULL((SELECT feedtempletCode FROM feedtemplet WHERE id = d2.feedtempletId),'') AS RecipeCode,
               d2.feedtempletName AS RecipeName,
               (SELECT GroupTypeCode FROM vdl_senddatarecipe WHERE RecipeName=d2.feedtempletName ORDER BY id DESC LIMIT 1) AS GroupTypeCode,
               (SELECT GroupTypeName FROM vdl_senddatarecipe WHERE RecipeName=d2.feedtempletName ORDER BY id DESC LIMIT 1) AS GroupTypeName,
               CASE WHEN (d.Times = 1) OR (d.Times = 2) THEN 1 WHEN (d.Times = 3) OR (d.Times = 4) THEN 2 WHEN (d.Times = 5) OR (d.Times = 6) THEN 3 END AS Banci,
               CEIL(SUBSTRING_INDEX(d.ProjName,'.', -1)) AS MixBatch,
               (SELECT MIN(downloadplandtl1_exec.InTime) FROM downloadplandtl1_exec WHERE downloadplandtl1_exec.PID = d.id GROUP BY d.id) AS MixStartTime,
               (SELECT MAX(downloadplandtl1_exec.InTime) FROM downloadplandtl1_exec WHERE downloadplandtl1_exec.PID = d.id GROUP BY d.id) AS MixEndTime,
               '' AS MixRound,
               d1exe.InTime AS OutFeedTime,
               (SELECT SUM(downloadplandtl1.ActualWeightMinus) FROM downloadplandtl1 WHERE downloadplandtl1.PID = d.id GROUP BY d.id) AS FeedWeightTotal,
               d1exe.sort AS FeedOrder,
               feed.feedcode AS FeedCode,
               d1.Fname AS FeedName,
               feed.dry AS FeedDryMatter,
               IFNULL(DATE_SUB(d1exe.Intime, INTERVAL d1exe.processTime HOUR_SECOND),d1exe.Intime) AS FeedAddTime,
               d1.LWEIGHT AS RecipeWeight,
               d1.ActualWeightMinus AS SystemWeight,
               NOW() AS FDate,
               1 AS DStatus,
               driver.ID AS UserName,
               driver.drivername AS UserTrueName
          FROM downloadplandtl1 d1
               LEFT JOIN downloadedplan d ON d.id = d1.PID
               LEFT JOIN downloadplandtl1_exec d1exe ON d1.PID = d1exe.PID AND d1.SORT=d1exe.SORT
               LEFT JOIN driver ON d.DriverID = driver.ID
               LEFT JOIN feed ON d1.FID = feed.ID
               LEFT JOIN (SELECT downloadplandtl2.*
                            FROM downloadplandtl2
                                 JOIN downloadedplan ON downloadplandtl2.pid=downloadedplan.id
                           WHERE downloadedplan.lpplanType!=1 AND downloadedplan.Mydate= ?
                           GROUP BY pid) d2 ON d2.flpid=d.id
         WHERE d.Mydate = ? AND d.IsCompleted = 1 AND d2.FLPID IS NOT NULL) a
 GROUP BY RecipeName,Banci,MixBatch,feedname)sql";

}  // namespace feedbridge::exports
