// Screens that always show fresh data: the dashboard's counts and the team screen's
// account list are read again each time the screen is entered.
import { useEffect } from 'react';
import type { Compte } from '../comptes/compte';
import type { Ecran } from '../coquille/contexte';

export function useRafraichissements(
  pret: boolean,
  compte: Compte | null,
  verrouille: boolean,
  ecran: Ecran,
  historique: unknown,
  recompter: () => Promise<void>,
  rechargerComptes: () => Promise<void>,
): void {
  useEffect(() => {
    if (pret && compte && !verrouille && ecran === 'accueil') void recompter();
    // The history changes on every move, so coming back home counts again.
  }, [pret, compte, verrouille, ecran, historique, recompter]);

  useEffect(() => {
    if (ecran === 'equipe') void rechargerComptes();
  }, [ecran, rechargerComptes]);
}
