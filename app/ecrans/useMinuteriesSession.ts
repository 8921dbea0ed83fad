// Inactivity and background timers of an open session: the principal locks after
// 15 minutes without input or in the background, a team device ends its session
// after 5 minutes.
import { useEffect, type MutableRefObject } from 'react';
import {
  DELAI_SESSION_SECONDAIRE,
  DELAI_VERROU_PRINCIPAL,
  PERIODE_CONTROLE,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  delaiEcoule,
} from '../comptes/session';

export function useMinuteriesSession(
  sessionOuverte: boolean,
  secondaire: boolean,
  compteId: string | undefined,
  derniereSaisie: MutableRefObject<number>,
  terminer: (motif: string) => void,
): void {
  useEffect(() => {
    if (!sessionOuverte) return;
    const delai = secondaire ? DELAI_SESSION_SECONDAIRE : DELAI_VERROU_PRINCIPAL;
    derniereSaisie.current = Date.now();
    let cacheLe: number | null = null;
    const saisie = () => {
      derniereSaisie.current = Date.now();
    };
    // While hidden the periodic check waits: coming back decides, so a long stay in
    // the background is reported as such even where hidden pages keep their timers.
    const controle = window.setInterval(() => {
      if (cacheLe === null && delaiEcoule(Date.now(), derniereSaisie.current, delai)) terminer(RAISON_INACTIVITE);
    }, PERIODE_CONTROLE);
    const visibilite = () => {
      if (document.visibilityState === 'hidden') {
        cacheLe = Date.now();
        return;
      }
      if (cacheLe !== null && delaiEcoule(Date.now(), cacheLe, delai)) terminer(RAISON_ARRIERE_PLAN);
      else if (delaiEcoule(Date.now(), derniereSaisie.current, delai)) terminer(RAISON_INACTIVITE);
      cacheLe = null;
    };
    window.addEventListener('pointerdown', saisie, true);
    window.addEventListener('keydown', saisie, true);
    document.addEventListener('visibilitychange', visibilite);
    return () => {
      window.clearInterval(controle);
      window.removeEventListener('pointerdown', saisie, true);
      window.removeEventListener('keydown', saisie, true);
      document.removeEventListener('visibilitychange', visibilite);
    };
    // A new account restarts the clocks from its first moment.
  }, [sessionOuverte, secondaire, compteId, derniereSaisie, terminer]);
}
