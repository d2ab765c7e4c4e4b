SELECT * FROM "t ORDER BY x" WHERE (a = 'it''s') AND [x]]y].z = :p -- c
/* d */ LIMIT 5;