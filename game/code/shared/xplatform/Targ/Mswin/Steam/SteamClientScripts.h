// The client's own scripts of the online service (the sign-in, the
// heartbeat, the stored files and the leaderboards; the lobbies' are
// SteamLobbyScripts.h): each one Lua script, run atomically by the server
// with the rights of the account that runs it. The texts are here so that
// tests and benchmarks run the very scripts the client runs.
//
// Every account is a user of the server's access control: its own keys it
// may write, the others' only read where the game reads them, and the
// shared lobby and leaderboard keys any player may write
// (docs/online-service.md). A script is told the identity it acts for; the
// access rules alone cannot keep a caller from naming another's identity
// where the keys written are shared, so a script that writes for a user
// asks them first whether the caller may act as that user (mayActAs).
#pragma once

// What every script that acts for a user begins with. A write that changes
// nothing (PERSIST of the user's record, which never expires), on the one
// key that only that user (and the administrator) may write: the service's
// access rules answer whether the caller is that user, and a refusal is
// answered as the rules' own are ("NOPERM ..."), before anything is
// written. A macro, so that each script stays one literal.
#define QOR_STEAM_LUA_MAY_ACT_AS                                                                                       \
    "\nlocal function mayActAs(ns, id)\n"                                                                            \
    "  local r = redis.pcall('PERSIST', ns .. ':user:' .. id)\n"                                                      \
    "  return type(r) ~= 'table' or not r.err\n"                                                                      \
    "end\n"                                                                                                           \
    "local function refused(id)\n"                                                                                   \
    "  return redis.error_reply('NOPERM this account may not act as ' .. tostring(id))\n"                            \
    "end\n"

namespace Steam::ClientScripts
{
// Signs the account in: its identity (given when the host made the
// account; the friends named are those that are accounts too), its name and
// peer endpoint, the session's nonce with the liveness expiry, the friends'
// set; answers {identity, last inbox entry, seconds, microseconds, {friend,
// name}..., last entry of the administrator's notices}. ARGV: namespace,
// account, persona, endpoint, nonce, liveness in ms, friends' accounts...
inline constexpr const char* kLogin = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns = ARGV[1]
local id = redis.call('GET', ns .. ':account:' .. ARGV[2])
if not id then return redis.error_reply('ERR no such account') end
if not mayActAs(ns, id) then return refused(id) end
redis.call('HSET', ns .. ':user:' .. id, 'name', ARGV[3], 'endpoint', ARGV[4])
redis.call('SET', ns .. ':alive:' .. id, ARGV[5], 'PX', ARGV[6])
local friendsKey = ns .. ':friends:' .. id
redis.call('DEL', friendsKey)
local friends = {}
for i = 7, #ARGV do
  local friend = redis.call('GET', ns .. ':account:' .. ARGV[i])
  if friend then
    redis.call('SADD', friendsKey, friend)
    friends[#friends + 1] = friend
    friends[#friends + 1] = redis.call('HGET', ns .. ':user:' .. friend, 'name') or ''
  end
end
local function lastOf(key)
  local tail = redis.call('XREVRANGE', key, '+', '-', 'COUNT', 1)
  if #tail > 0 then return tail[1][1] end
  return '0-0'
end
local t = redis.call('TIME')
return {id, lastOf(ns .. ':inbox:' .. id), t[1], t[2], friends, lastOf(ns .. ':admin:' .. id)}
)lua";

// Keeps the session alive while its nonce is the account's: renews the
// expiry (or sets it again after a stall nobody used) and answers {"ok",
// seconds, microseconds, inbox entries after the last one read, the
// administrator's notices after the last one read}; a nonce replaced by
// another sign-in answers {"replaced", seconds, microseconds}. ARGV:
// namespace, identity, nonce, liveness in ms, last inbox entry, count, last
// notice of the administrator.
inline constexpr const char* kHeartbeat = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns, id = ARGV[1], ARGV[2]
if not mayActAs(ns, id) then return refused(id) end
local alive = ns .. ':alive:' .. id
local current = redis.call('GET', alive)
local t = redis.call('TIME')
if current and current ~= ARGV[3] then
  return {'replaced', t[1], t[2]}
end
redis.call('SET', alive, ARGV[3], 'PX', ARGV[4])
local entries = redis.call('XRANGE', ns .. ':inbox:' .. id, '(' .. ARGV[5], '+', 'COUNT', ARGV[6])
local notices = redis.call('XRANGE', ns .. ':admin:' .. id, '(' .. ARGV[7], '+', 'COUNT', ARGV[6])
return {'ok', t[1], t[2], entries, notices}
)lua";

// Writes the bytes and the name together, once the name, the size and the
// user's count of files pass. ARGV: namespace, identity, name, bytes,
// longest name, most bytes, most files.
inline constexpr const char* kFileWrite = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns, id, name, data = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
if not mayActAs(ns, id) then return refused(id) end
if #name == 0 or #name > tonumber(ARGV[5]) or string.find(name, '[^%w%._%-]') then
  return redis.error_reply('ERR bad file name')
end
if #data > tonumber(ARGV[6]) then return redis.error_reply('ERR file too large') end
local names = ns .. ':files:' .. id
if redis.call('SISMEMBER', names, name) == 0 and redis.call('SCARD', names) >= tonumber(ARGV[7]) then
  return redis.error_reply('ERR too many files')
end
redis.call('SET', ns .. ':file:' .. id .. ':' .. name, data)
redis.call('SADD', names, name)
return 1
)lua";

// ARGV: namespace, identity, name.
inline constexpr const char* kFileDelete = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns, id, name = ARGV[1], ARGV[2], ARGV[3]
if not mayActAs(ns, id) then return refused(id) end
local gone = redis.call('DEL', ns .. ':file:' .. id .. ':' .. name)
redis.call('SREM', ns .. ':files:' .. id, name)
return gone
)lua";

// The board's handle, made at the first search of its name with its sort
// and display; answers {handle, entry count, the board's own name}, the
// name as the board keeps it, so that a name list pointing at another
// board is seen by the caller rather than taking that board's scores.
// ARGV: namespace, name, sort, display.
inline constexpr const char* kFindBoard = R"lua(
local ns, name = ARGV[1], ARGV[2]
local h = redis.call('HGET', ns .. ':lb:names', name)
if not h then
  h = tostring(redis.call('INCR', ns .. ':lb:next'))
  redis.call('HSET', ns .. ':lb:names', name, h)
  redis.call('HSET', ns .. ':lb:' .. h .. ':meta', 'name', name, 'sort', ARGV[3], 'display', ARGV[4])
end
local board = ns .. ':lb:' .. h
return {tonumber(h), redis.call('ZCARD', board), redis.call('HGET', board .. ':meta', 'name') or ''}
)lua";

// Keeps the better score by the board's sort, or any score when forced
// (method 2), with its details, for the caller's own identity only;
// answers {1, changed, new global rank, previous global rank (0: none),
// entry count}. ARGV: namespace, handle, identity, method, score, details.
inline constexpr const char* kUpload = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns, h, id = ARGV[1], ARGV[2], ARGV[3]
if not mayActAs(ns, id) then return refused(id) end
local board = ns .. ':lb:' .. h
local sort = redis.call('HGET', board .. ':meta', 'sort')
if not sort then return redis.error_reply('ERR no such board') end
local function rank()
  local r
  if sort == '1' then r = redis.call('ZRANK', board, id) else r = redis.call('ZREVRANK', board, id) end
  if r then return r + 1 end
  return 0
end
local score = tonumber(ARGV[5])
local old = redis.call('ZSCORE', board, id)
local previous = rank()
local changed = 0
if ARGV[4] == '2' or not old or (sort == '1' and score < tonumber(old)) or (sort ~= '1' and score > tonumber(old)) then
  redis.call('ZADD', board, score, id)
  redis.call('HSET', board .. ':details', id, ARGV[6])
  changed = 1
end
return {1, changed, rank(), previous, redis.call('ZCARD', board)}
)lua";

// Entries of a board: by global rank from start to end (kind 0, ranks
// counted from 1), around the user from start to end (kind 1, clamped to
// the board; none without an entry), or the user and the friends with an
// entry, by rank (kind 2); at most 250. Answers {entry count, then per
// entry: identity, global rank, score, details, persona name}. ARGV:
// namespace, handle, identity, kind, start, end.
inline constexpr const char* kDownload = R"lua(
local ns, h, id = ARGV[1], ARGV[2], ARGV[3]
local board = ns .. ':lb:' .. h
local sort = redis.call('HGET', board .. ':meta', 'sort')
if not sort then return redis.error_reply('ERR no such board') end
local asc = sort == '1'
local total = redis.call('ZCARD', board)
local kind, first, last = ARGV[4], tonumber(ARGV[5]), tonumber(ARGV[6])
local out = {total}
local function add(member, rank, score)
  out[#out + 1] = member
  out[#out + 1] = rank
  out[#out + 1] = score
  out[#out + 1] = redis.call('HGET', board .. ':details', member) or ''
  out[#out + 1] = redis.call('HGET', ns .. ':user:' .. member, 'name') or ''
end
local function range(a, b)
  if a < 0 then a = 0 end
  if b > total - 1 then b = total - 1 end
  if b - a + 1 > 250 then b = a + 249 end
  if a > b then return end
  local list
  if asc then list = redis.call('ZRANGE', board, a, b, 'WITHSCORES')
  else list = redis.call('ZREVRANGE', board, a, b, 'WITHSCORES') end
  for i = 1, #list, 2 do add(list[i], a + (i + 1) / 2, tonumber(list[i + 1])) end
end
local function rankOf(member)
  if asc then return redis.call('ZRANK', board, member) end
  return redis.call('ZREVRANK', board, member)
end
if kind == '0' then
  if first < 1 then first = 1 end
  range(first - 1, last - 1)
elseif kind == '1' then
  local r = rankOf(id)
  if r then range(r + first, r + last) end
else
  local members = redis.call('SMEMBERS', ns .. ':friends:' .. id)
  members[#members + 1] = id
  local seen, ranked = {}, {}
  for _, m in ipairs(members) do
    if not seen[m] then
      seen[m] = true
      local r = rankOf(m)
      if r then ranked[#ranked + 1] = {r, m} end
    end
  end
  table.sort(ranked, function(x, y) return x[1] < y[1] end)
  for i = 1, math.min(#ranked, 250) do
    add(ranked[i][2], ranked[i][1] + 1, tonumber(redis.call('ZSCORE', board, ranked[i][2])))
  end
end
return out
)lua";

// Ends the session at once rather than at its expiry; a nonce that is no
// longer the session's is left alone. KEYS: the liveness key; ARGV: nonce.
inline constexpr const char* kEnd = "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end";
} // namespace Steam::ClientScripts
