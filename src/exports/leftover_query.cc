#include "exports/queries.h"

namespace feedbridge::exports {

// A pen line without a leftover record of its pen dated the day before the
// plan gives no row; feedp, bar and driver are optional.
const std::string_view kLeftoverQuery = R"sql(SELECT ? AS FarmCode,
       DATE_FORMAT(DATE_SUB(d.Mydate, INTERVAL 1 DAY),'%Y-%m-%d') AS FeedDate,
       DATE_FORMAT(d.Mydate,'%Y-%m-%d') AS ResiDate,
       d2.Fname AS BarName,
       '' AS GroupTypeCode,
       d2.cowclassname AS GroupTypeName,
       barfeedremain.Remain AS ResiWeight,
       '' AS ResiGroupTypeCode,
       bar.class AS ResiGroupTypeName,
       DATE_FORMAT(NOW(),'%Y-%m-%d %H:%i:%s') AS FDate,
       1 AS DStatus,
       driver.ID AS UserName,
       driver.drivername AS UserTrueName
  FROM downloadedplan d
       INNER JOIN downloadplandtl2 d2 ON d.id = d2.PID
       INNER JOIN barfeedremain ON d2.FBarID = barfeedremain.barid
                               AND DATE_ADD(d.Mydate,INTERVAL -1 DAY) = barfeedremain.RemainDate
       LEFT JOIN feedp ON feedp.barid = barfeedremain.barid
       LEFT JOIN bar ON feedp.barid = bar.id
       LEFT JOIN driver ON d.DriverID = driver.ID
 WHERE d.Mydate = ? AND d.IsCompleted = 1)sql";

}  // namespace feedbridge::exports
