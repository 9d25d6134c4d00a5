// The lobby scripts of the online service: each one Lua script, run
// atomically by the server, over the lobby keys (docs/online-service.md):
//
//   <ns>:lobby:<L>          hash: "type" (0 private, 1 friends only,
//                           2 public, 3 invisible), "owner", "limit",
//                           "joinable" ("1" or "0"), "version" (raised by
//                           every data change)
//   <ns>:lobby:<L>:members  sorted set: member -> join sequence
//   <ns>:lobby:<L>:data     hash: keys of at most 255 bytes, values of at
//                           most 8,192, at most 64 keys
//   <ns>:lobby:<L>:events   stream capped near 256 entries: "kind" "member"
//                           with "member", "state" (0x01 entered, 0x02 left,
//                           0x04 disconnected, 0x08 kicked) and "maker";
//                           "kind" "owner" with "member"; "kind" "data"
//   <ns>:lobby:<L>:invited  set of the invited users
//   <ns>:lobbies            set of the listed lobbies (types 2 and 3)
//   <ns>:lobby:next         counter of lobby identities (0x02 in the top
//                           byte)
//
// Identities are 16 uppercase hexadecimal digits, compared as text (which
// is their numeric order). Every script takes the namespace as ARGV[1].
// The texts are here so that tests, benchmarks and an administrator's
// client can run the same scripts.
//
// The lobby keys are shared: any player's user may write them, with the
// commands these scripts use (the scripts run with the caller's rights).
// What the access rules cannot tell apart the scripts check: a script
// acts only for a user the caller may act as (mayActAs), a lobby's data
// and flag are written by its owner only, and a member is removed only by
// itself, by the owner, or as disconnected once its liveness has expired.
#pragma once

#include "xplatform/Targ/Mswin/Steam/SteamClientScripts.h"

namespace Steam::LobbyScripts
{
// What every script begins with: the key names, the event writer, the
// member removal with the owner's hand-over, and the sweep of members
// whose liveness key has expired.
//
// The hand-over goes to the remaining member with the highest identity:
// its device code (the identity's complement) is the lowest, which is the
// member the session elects itself when no successor is named, so lobby
// owner and session master agree whichever notices first.
inline constexpr const char* kCommon = QOR_STEAM_LUA_MAY_ACT_AS R"lua(
local ns = ARGV[1]
local function lobbyKey(l) return ns .. ':lobby:' .. l end
local function isId(s) return type(s) == 'string' and #s == 16 and not s:find('[^0-9A-F]') end
local function event(l, fields)
  local args = {'XADD', lobbyKey(l) .. ':events', 'MAXLEN', '~', '256', '*'}
  for i = 1, #fields do args[#args + 1] = fields[i] end
  return redis.call(unpack(args))
end
local function removeMember(l, m, state, maker)
  local key = lobbyKey(l)
  if redis.call('ZREM', key .. ':members', m) == 0 then return end
  event(l, {'kind', 'member', 'member', m, 'state', tostring(state), 'maker', maker})
  local rest = redis.call('ZRANGE', key .. ':members', 0, -1)
  if #rest == 0 then
    redis.call('DEL', key, key .. ':members', key .. ':data', key .. ':events', key .. ':invited')
    redis.call('SREM', ns .. ':lobbies', l)
    return
  end
  if redis.call('HGET', key, 'owner') == m then
    local best = rest[1]
    for i = 2, #rest do if rest[i] > best then best = rest[i] end end
    redis.call('HSET', key, 'owner', best)
    event(l, {'kind', 'owner', 'member', best})
  end
end
local function sweep(l)
  local members = redis.call('ZRANGE', lobbyKey(l) .. ':members', 0, -1)
  for i = 1, #members do
    if redis.call('EXISTS', ns .. ':alive:' .. members[i]) == 0 then
      removeMember(l, members[i], 4, members[i])
    end
  end
end
local function lastEvent(l)
  local tail = redis.call('XREVRANGE', lobbyKey(l) .. ':events', '+', '-', 'COUNT', 1)
  if #tail > 0 then return tail[1][1] end
  return '0-0'
end
local function snapshot(l, knownVersion, afterEvent)
  local key = lobbyKey(l)
  local info = redis.call('HMGET', key, 'owner', 'version', 'type', 'limit', 'joinable')
  local members = {}
  local ids = redis.call('ZRANGE', key .. ':members', 0, -1)
  for i = 1, #ids do
    members[#members + 1] = ids[i]
    members[#members + 1] = redis.call('HGET', ns .. ':user:' .. ids[i], 'endpoint') or ''
  end
  local fresh, data = 0, {}
  if info[2] ~= knownVersion then
    fresh = 1
    data = redis.call('HGETALL', key .. ':data')
  end
  local events = redis.call('XRANGE', key .. ':events', '(' .. afterEvent, '+', 'COUNT', 64)
  return {'in', info[1], members, info[2], fresh, data, events, info[3], info[4], info[5]}
end
)lua";

// ARGV: namespace, user, type (0 to 3), member limit (1 to 250). Answers
// {1, lobby, the event id of the creator's entry} or {0} for arguments out
// of range. The counter is any player's to write, so an identity still in
// use is passed over rather than trusted.
inline constexpr const char* kCreate = R"lua(
local user, ltype, limit = ARGV[2], tonumber(ARGV[3]), tonumber(ARGV[4])
if not isId(user) or not ltype or ltype % 1 ~= 0 or ltype < 0 or ltype > 3 or not limit or limit % 1 ~= 0 or
   limit < 1 or limit > 250 then
  return {0}
end
if not mayActAs(ns, user) then return refused(user) end
local l, key
for _ = 1, 64 do
  local n = redis.call('INCR', ns .. ':lobby:next')
  l = string.format('02%014X', n)
  key = lobbyKey(l)
  if redis.call('EXISTS', key, key .. ':members') == 0 then break end
  l = nil
end
if not l then return {0} end
redis.call('HSET', key, 'type', tostring(ltype), 'owner', user, 'limit', tostring(limit), 'joinable', '1',
           'version', '0')
redis.call('ZADD', key .. ':members', 1, user)
local id = event(l, {'kind', 'member', 'member', user, 'state', '1', 'maker', user})
if ltype >= 2 then redis.call('SADD', ns .. ':lobbies', l) end
return {1, l, id}
)lua";

// ARGV: namespace, user, lobby. The lobby must exist, be joinable and
// hold fewer members than its limit; a private lobby takes only the
// invited, a friends-only one the owner's friends and the invited. Answers
// {2} no lobby, {3} not allowed, {4} full, or {1, event id before the
// entry, snapshot} (a member already in is let in again).
inline constexpr const char* kJoin = R"lua(
local user, l = ARGV[2], ARGV[3]
local key = lobbyKey(l)
if not isId(user) or not isId(l) then return {2} end
if not mayActAs(ns, user) then return refused(user) end
if redis.call('EXISTS', key) == 0 then return {2} end
sweep(l)
if redis.call('EXISTS', key) == 0 then return {2} end
local before = lastEvent(l)
if redis.call('ZSCORE', key .. ':members', user) == false then
  local info = redis.call('HMGET', key, 'type', 'owner', 'limit', 'joinable')
  if info[4] ~= '1' then return {3} end
  local invited = redis.call('SISMEMBER', key .. ':invited', user) == 1
  if info[1] == '0' and not invited then return {3} end
  if info[1] == '1' and not invited and redis.call('SISMEMBER', ns .. ':friends:' .. info[2], user) == 0 then
    return {3}
  end
  if redis.call('ZCARD', key .. ':members') >= (tonumber(info[3]) or 0) then return {4} end
  local last = redis.call('ZRANGE', key .. ':members', -1, -1, 'WITHSCORES')
  local seq = 1
  if #last == 2 then seq = tonumber(last[2]) + 1 end
  redis.call('ZADD', key .. ':members', seq, user)
  before = event(l, {'kind', 'member', 'member', user, 'state', '1', 'maker', user})
end
return {1, before, snapshot(l, '', before)}
)lua";

// ARGV: namespace, user, lobby. The member leaves (0x02); answers 1.
inline constexpr const char* kLeave = R"lua(
if isId(ARGV[2]) and isId(ARGV[3]) then
  if not mayActAs(ns, ARGV[2]) then return refused(ARGV[2]) end
  removeMember(ARGV[3], ARGV[2], 2, ARGV[2])
end
return 1
)lua";

// ARGV: namespace, lobby, member, who kicks (tests and administration):
// the lobby's owner or the member itself (the administrator may act as
// either). The member leaves as kicked (0x08); answers 1 when it was a
// member, 0 when not or when the one who kicks may not.
inline constexpr const char* kKick = R"lua(
local l, m, who = ARGV[2], ARGV[3], ARGV[4]
if not isId(l) or not isId(m) or not isId(who) then return 0 end
if not mayActAs(ns, who) then return refused(who) end
if redis.call('ZSCORE', lobbyKey(l) .. ':members', m) == false then return 0 end
if who ~= m and redis.call('HGET', lobbyKey(l), 'owner') ~= who then return 0 end
removeMember(l, m, 8, who)
return 1
)lua";

// ARGV: namespace, user, lobby, key, value ("" with ARGV[6] "del"
// deletes). The owner only, within the caps; answers 1 when written.
inline constexpr const char* kSetData = R"lua(
local user, l, k, v = ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local key = lobbyKey(l)
if not isId(user) or not isId(l) then return 0 end
if not mayActAs(ns, user) then return refused(user) end
if redis.call('HGET', key, 'owner') ~= user then return 0 end
if #k == 0 or #k > 255 or #v > 8192 then return 0 end
if ARGV[6] == 'del' then
  if redis.call('HDEL', key .. ':data', k) == 0 then return 1 end
else
  if redis.call('HEXISTS', key .. ':data', k) == 0 and redis.call('HLEN', key .. ':data') >= 64 then return 0 end
  if redis.call('HGET', key .. ':data', k) == v then return 1 end
  redis.call('HSET', key .. ':data', k, v)
end
redis.call('HINCRBY', key, 'version', 1)
event(l, {'kind', 'data'})
return 1
)lua";

// ARGV: namespace, user, lobby, "1" or "0". The owner only; answers 1
// when set.
inline constexpr const char* kSetJoinable = R"lua(
local user, l = ARGV[2], ARGV[3]
local key = lobbyKey(l)
if not isId(user) or not isId(l) then return 0 end
if not mayActAs(ns, user) then return refused(user) end
if redis.call('HGET', key, 'owner') ~= user then return 0 end
local j = '0'
if ARGV[4] == '1' then j = '1' end
redis.call('HSET', key, 'joinable', j)
return 1
)lua";

// ARGV: namespace, user, lobby, data version known, last event read, last
// inbox entry read, inbox entries at most. Sweeps the lobby first. Answers
// {'in', owner, {member, endpoint...}, version, data fresh (0/1), {key,
// value...} when fresh, events after the last, type, limit, joinable,
// inbox entries} or, for a user no longer in the lobby, {'gone', state of
// its removal (0 when unknown), inbox entries}.
inline constexpr const char* kPoll = R"lua(
local user, l = ARGV[2], ARGV[3]
local key = lobbyKey(l)
if not isId(user) then return {'gone', 0, {}} end
if not mayActAs(ns, user) then return refused(user) end
local inbox = redis.call('XRANGE', ns .. ':inbox:' .. user, '(' .. ARGV[6], '+', 'COUNT', ARGV[7])
if not isId(l) then return {'gone', 0, inbox} end
if redis.call('EXISTS', key) == 1 then sweep(l) end
if redis.call('ZSCORE', key .. ':members', user) == false then
  local state = 0
  if redis.call('EXISTS', key .. ':events') == 1 then
    local events = redis.call('XRANGE', key .. ':events', '(' .. ARGV[5], '+', 'COUNT', 256)
    for i = 1, #events do
      local f = events[i][2]
      local kind, member, s = nil, nil, nil
      for j = 1, #f, 2 do
        if f[j] == 'kind' then kind = f[j + 1] elseif f[j] == 'member' then member = f[j + 1]
        elseif f[j] == 'state' then s = f[j + 1] end
      end
      if kind == 'member' and member == user and s ~= '1' then state = tonumber(s) or 0 end
    end
  end
  return {'gone', state, inbox}
end
local answer = snapshot(l, ARGV[4], ARGV[5])
answer[#answer + 1] = inbox
return answer
)lua";

// ARGV: namespace, the most lobbies answered, the byte budget of their
// data, then triples of filter key, value (unsigned 32-bit, decimal) and
// comparison (-2 <=, -1 <, 0 ==, 1 >, 2 >=, 3 !=: the lobby's value
// against the filter's). Lists joinable lobbies of types 2 and 3 with room
// and a living owner whose data passes every filter, both sides read as
// unsigned 32-bit (decimal, negative decimal taken modulo 2^32, or
// hexadecimal after "0x"); a value that is not a number fails its filter.
// Answers {lobby, {key, value...}}... in identity order, stopping before
// the data would pass the budget.
inline constexpr const char* kList = R"lua(
local most, budget = tonumber(ARGV[2]) or 0, tonumber(ARGV[3]) or 0
local function u32(s)
  if type(s) ~= 'string' then return nil end
  local p = s:sub(1, 2)
  if p == '0x' or p == '0X' then
    local h = s:sub(3)
    if #h == 0 or #h > 8 or h:find('[^0-9A-Fa-f]') then return nil end
    return tonumber(h, 16)
  end
  local neg = false
  if s:sub(1, 1) == '-' then neg = true; s = s:sub(2) end
  if #s == 0 or #s > 10 or s:find('[^0-9]') then return nil end
  local v = tonumber(s)
  if neg then v = -v end
  if v < -2147483648 or v > 4294967295 then return nil end
  if v < 0 then v = v + 4294967296 end
  return v
end
local keys, values, cmps = {}, {}, {}
for i = 4, #ARGV - 2, 3 do
  keys[#keys + 1] = ARGV[i]
  values[#values + 1] = u32(ARGV[i + 1]) or 0
  cmps[#cmps + 1] = tonumber(ARGV[i + 2]) or 0
end
local function pass(v, f, c)
  if v == nil then return false end
  if c == -2 then return v <= f elseif c == -1 then return v < f elseif c == 0 then return v == f
  elseif c == 1 then return v > f elseif c == 2 then return v >= f elseif c == 3 then return v ~= f end
  return false
end
local ids = redis.call('SMEMBERS', ns .. ':lobbies')
table.sort(ids)
local answer, used = {}, 0
for _, l in ipairs(ids) do
  if #answer >= most then break end
  local key = lobbyKey(l)
  local info = redis.call('HMGET', key, 'type', 'joinable', 'owner', 'limit')
  if not info[1] then
    redis.call('SREM', ns .. ':lobbies', l)
  elseif (info[1] == '2' or info[1] == '3') and info[2] == '1' and info[3] then
    -- The filters first: most lobbies fail them, and the owner's liveness
    -- and the room are asked of those that pass only.
    local ok = true
    if #keys > 0 then
      local got = redis.call('HMGET', key .. ':data', unpack(keys))
      for i = 1, #keys do
        if not pass(u32(got[i]), values[i], cmps[i]) then ok = false; break end
      end
    end
    ok = ok and redis.call('EXISTS', ns .. ':alive:' .. info[3]) == 1 and
         redis.call('ZCARD', key .. ':members') < (tonumber(info[4]) or 0)
    if ok then
      local data = redis.call('HGETALL', key .. ':data')
      local size = 32
      for i = 1, #data do size = size + #data[i] + 16 end
      if used + size > budget then break end
      used = used + size
      answer[#answer + 1] = {l, data}
    end
  end
end
return answer
)lua";

// ARGV: namespace, user, lobby, the inviter's name. Puts an invite into
// every friend's inbox and the friend into the lobby's invited set, when
// the user is a member; answers how many were invited.
inline constexpr const char* kInvite = R"lua(
local user, l = ARGV[2], ARGV[3]
local key = lobbyKey(l)
if not isId(user) or not isId(l) then return 0 end
if not mayActAs(ns, user) then return refused(user) end
if redis.call('ZSCORE', key .. ':members', user) == false then return 0 end
local friends = redis.call('SMEMBERS', ns .. ':friends:' .. user)
for _, f in ipairs(friends) do
  redis.call('XADD', ns .. ':inbox:' .. f, 'MAXLEN', '~', '64', '*', 'kind', 'invite', 'lobby', l, 'from', user,
             'name', ARGV[4])
  redis.call('SADD', key .. ':invited', f)
end
return #friends
)lua";
} // namespace Steam::LobbyScripts
