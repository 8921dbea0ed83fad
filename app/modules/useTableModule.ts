// The records of one module table as its screen shows them: the copy held in memory at
// once, then the store's copy when a background read finds that it differs.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ecouterEcritures } from '../donnees/base';
import type { Fiche } from '../donnees/types';
import {
  copieEnregistree,
  copieSupprimee,
  copieTable,
  EVENEMENT_TABLES_EXTERNES,
  prechargerTables,
  relireTable,
  vueMemorisee,
} from '../donnees/cacheTables';
import { TABLES_MODULES } from '../donnees/catalogue';
import { preparerFiches } from './liste';

/** The rows of one mode in base order, computed once per held copy. */
const preparees = (copie: Fiche[], formation: boolean) =>
  vueMemorisee(copie, `prep-${formation}`, () => preparerFiches(copie, formation));

export interface TableModule {
  /** null until a first copy is there. */
  fiches: Fiche[] | null;
  /** A read of the store is running. */
  enLecture: boolean;
  charger: () => Promise<void>;
  /** After a save of this screen; without the saved record, the table is read again. */
  apresEnregistrement: (fiche: Fiche | undefined) => void;
  apresSuppression: (ids: readonly string[]) => void;
}

/** `surRelecture` (a stable function) receives every read that replaced the copy. */
export function useTableModule(
  table: string,
  formation: boolean,
  surRelecture: (fraiches: Fiche[]) => void,
): TableModule {
  const [fiches, setFiches] = useState<Fiche[] | null>(() => {
    const copie = copieTable(table);
    return copie ? preparees(copie, formation) : null;
  });
  // Reads can overlap (a save reads again while the first read runs): "en lecture" until the last ends.
  const lectures = useRef(0);
  const [enLecture, setEnLecture] = useState(false);

  const charger = useCallback(async () => {
    lectures.current++;
    setEnLecture(true);
    try {
      // null: the copy shown is still right (or a write of this page came after the read began).
      const fraiches = await relireTable(table);
      if (fraiches) {
        setFiches(preparees(fraiches, formation));
        surRelecture(fraiches);
      }
    } finally {
      lectures.current--;
      if (lectures.current === 0) setEnLecture(false);
    }
  }, [table, formation, surRelecture]);

  // A write of this screen shows at once in the copy it returns, then the store is read again.
  const prendreCopie = useCallback(
    (copie: Fiche[] | undefined) => {
      if (copie) setFiches(preparees(copie, formation));
      void charger();
    },
    [charger, formation],
  );

  // On a team device the principal's data arrive with each refresh: read them again.
  useEffect(() => {
    const relire = () => void charger();
    window.addEventListener(EVENEMENT_TABLES_EXTERNES, relire);
    return () => window.removeEventListener(EVENEMENT_TABLES_EXTERNES, relire);
  }, [charger]);

  // Every committed write to this table (a collaborator's change, a restore, an import,
  // another screen) shows here: writes of one moment are read once, after they landed.
  useEffect(() => {
    let minuterie = 0;
    const arreter = ecouterEcritures((magasins) => {
      if (!magasins.includes(table) || minuterie) return;
      minuterie = window.setTimeout(() => {
        minuterie = 0;
        void charger();
      }, 0);
    });
    return () => {
      arreter();
      window.clearTimeout(minuterie);
    };
  }, [table, charger]);

  useEffect(() => {
    let minuterie = 0;
    void charger().then(() => {
      // The other modules then open at once too.
      minuterie = window.setTimeout(() => {
        void prechargerTables(TABLES_MODULES);
      }, 1500);
    });
    return () => window.clearTimeout(minuterie);
  }, [charger]);

  const apresEnregistrement = useCallback(
    (fiche: Fiche | undefined) => {
      if (fiche) prendreCopie(copieEnregistree(table, fiche));
      else void charger();
    },
    [table, prendreCopie, charger],
  );
  const apresSuppression = useCallback(
    (ids: readonly string[]) => prendreCopie(copieSupprimee(table, ids)),
    [table, prendreCopie],
  );

  return { fiches, enLecture, charger, apresEnregistrement, apresSuppression };
}
