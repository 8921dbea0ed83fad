// Start of the page: open the store, decide between the team-device mode and this
// device's own session, read the accounts and the identity, and count the modules.
import { useEffect, useState } from 'react';
import { lireSession } from '../commun/stockage';
import { lireTout, ouvrirBase } from '../donnees/base';
import type { Compte } from '../comptes/compte';
import { CLE_SESSION, sessionAuDemarrage, type EtatSessionDemarrage } from '../comptes/session';
import { lireIdentite, type Structure } from '../donnees/identite';
import { hotePresent } from '../natif/pont';
import { garderTeteJournal } from '../natif/teteJournal';
import type { Detection } from '../secondaire/detection';
import { lireIndices, peutEtreSecondaire } from '../secondaire/indices';
import { etatServeurWifi } from './raccordements';
import { useDernier } from './useDernier';

export interface ActionsDemarrage {
  /** This page is a team device: its session is resumed when it can be. */
  entrerSecondaire: (d: Detection) => Promise<void>;
  demarrer: (comptes: Compte[], depart: EtatSessionDemarrage) => void;
  definirIdentite: (identite: Structure) => void;
  recompter: () => Promise<void>;
  /** Fetches what the first screen after the lock screen needs, once the page is idle. */
  precharger: () => void;
}

export function useDemarrage(actions: ActionsDemarrage) {
  const [pret, setPret] = useState(false);
  const [erreurDemarrage, setErreurDemarrage] = useState('');
  // The team server's state as the host gave it at start (null: no host, or no answer yet).
  const [etatWifi, setEtatWifi] = useState<unknown>(null);
  const a = useDernier(actions);

  useEffect(() => {
    let fini = false;
    let arreterTete: (() => void) | null = null;
    (async () => {
      await ouvrirBase();
      performance.mark?.('vestra-base');
      // The journal's head kept outside the store from the first entry on.
      if (!fini) arreterTete = garderTeteJournal();
      // Only a page that may be a team device asks the principal (and loads that code).
      if (peutEtreSecondaire(lireIndices(), hotePresent())) {
        const { detecterModeSecondaire } = await import('../secondaire/detection');
        const d = await detecterModeSecondaire();
        if (d.estSecondaire) {
          await a.current.entrerSecondaire(d);
          if (!fini) setPret(true);
          return;
        }
      }
      const [liste, identite] = await Promise.all([lireTout<Compte>('comptes'), lireIdentite()]);
      const depart = sessionAuDemarrage(liste, lireSession(CLE_SESSION));
      performance.mark?.('vestra-comptes');
      if (fini) return;
      a.current.demarrer(liste, depart);
      a.current.definirIdentite(identite);
      // Start-up does not wait for the host's answer.
      etatServeurWifi().then(
        (etat) => {
          if (!fini) setEtatWifi(etat);
        },
        () => {
          // No answer: the team screen shows the server as stopped.
        },
      );
      // The lock screen needs no counts: it shows at once, and once it is idle the
      // counts (which also fill the module screens' table copies) and the frame follow.
      const ouverte = depart.compte && !depart.verrouille;
      if (ouverte) await a.current.recompter();
      if (!fini) setPret(true);
      const ensuite = () => {
        if (!ouverte) void a.current.recompter();
        a.current.precharger();
      };
      if (typeof requestIdleCallback === 'function') requestIdleCallback(ensuite, { timeout: 1500 });
      else setTimeout(ensuite, 300);
    })().catch((e: unknown) => {
      // The loading text stays; say why so the user can act (free space, private window).
      setErreurDemarrage(`Impossible d'ouvrir les données locales : ${e instanceof Error ? e.message : String(e)}`);
    });
    return () => {
      fini = true;
      arreterTete?.();
    };
  }, [a]);

  return { pret, erreurDemarrage, etatWifi };
}
