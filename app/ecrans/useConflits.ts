// The pending conflicts of the session, in memory only: appended at the end, worked on
// from the first. "Reporter" closes the dialog but keeps them listed until decided;
// the team screen and the dashboard reopen it.
import { useCallback, useState } from 'react';
import type { EntreeConflit } from '../donnees/conflits';

const memeFiche = (a: EntreeConflit, b: EntreeConflit) => a.source === b.source && a.table === b.table && a.id === b.id;

export function useConflits() {
  const [conflits, setConflits] = useState<readonly EntreeConflit[]>([]);
  const [conflitsReportes, setReportes] = useState(false);
  const ajouterConflits = useCallback((entrees: readonly EntreeConflit[]) => {
    if (!entrees.length) return;
    // The same record from the same source again (a package imported twice) takes
    // the place of the entry already waiting instead of asking twice.
    setConflits((l) => {
      const liste = [...l];
      for (const e of entrees) {
        const i = liste.findIndex((x) => memeFiche(x, e));
        if (i >= 0) liste[i] = e;
        else liste.push(e);
      }
      return liste;
    });
    setReportes(false);
  }, []);
  const retirerPremier = useCallback(() => setConflits((l) => l.slice(1)), []);
  const reporterConflits = useCallback(() => setReportes(true), []);
  const rouvrirConflits = useCallback(() => setReportes(false), []);
  return { conflits, conflitsReportes, ajouterConflits, retirerPremier, reporterConflits, rouvrirConflits };
}
