/*
 * Runs a default-configured simulation for twelve steps and prints state, turn timer, round kind
 * and hot-seat time after each of them.
 */
#include <cstdio>
#include "turnsim/TurnSim.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Match/MatchSpec.h"
int main(){ TurnSim::Sim s; TurnSim::Config c; s.Open(c); for(int i=0;i<12;++i){ s.Step(); auto* t=BaseTurnStats::GetInstance(); printf("%u st %u left %u run %d kind %u hs %u\n", s.GetStep(), s.GetState(), t?t->GetTurnTimeLeftMs():0, t?t->GetTurnTimerRunning():-1, MatchSpec::GetCurrentRoundKind(), MatchSpec::GetCurrentRoundHotSeatTime()); } }
