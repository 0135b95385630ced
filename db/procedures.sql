-- Feed synchronising procedure: carries the feeds staged for one working
-- date into the mixing system's feed list. A feed known by its code takes
-- the platform's name and is enabled; an unknown code becomes a new feed in
-- the feed class named like the platform's class (0 when there is none).
-- Needs the platform mapping columns (getstate).
DELIMITER //
CREATE PROCEDURE vdl_synfeeddata(IN workDate VARCHAR(20))
BEGIN
  UPDATE feed
    JOIN vdl_senddatafeed sf ON feed.feedCode = sf.FeedCode
  SET feed.vdlFeedName = sf.FeedName, feed.ENABLE = 1
  WHERE sf.getDate = workDate;

  INSERT INTO feed (feedCode, FNAME, vdlFeedName, FCLASS, ENABLE)
  SELECT sf.FeedCode, MIN(sf.FeedName), MIN(sf.FeedName),
         IFNULL((SELECT fc.ID FROM feedclass fc WHERE fc.FCNAME = MIN(sf.Class2_Name) LIMIT 1), 0),
         1
  FROM vdl_senddatafeed sf
  WHERE sf.getDate = workDate
    AND sf.FeedCode IS NOT NULL AND sf.FeedCode <> ''
    AND NOT EXISTS (SELECT 1 FROM feed f WHERE f.feedCode = sf.FeedCode)
  GROUP BY sf.FeedCode;
END //
DELIMITER ;
