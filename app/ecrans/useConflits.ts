// The pending conflicts of the session, in memory only: appended at the end, worked
// on from the first, set aside all at once.
import { useCallback, useState } from 'react';
import type { EntreeConflit } from '../donnees/conflits';

export function useConflits() {
  const [conflits, setConflits] = useState<readonly EntreeConflit[]>([]);
  const ajouterConflits = useCallback((entrees: readonly EntreeConflit[]) => {
    if (entrees.length) setConflits((l) => [...l, ...entrees]);
  }, []);
  const retirerPremier = useCallback(() => setConflits((l) => l.slice(1)), []);
  const reporterConflits = useCallback(() => setConflits([]), []);
  return { conflits, ajouterConflits, retirerPremier, reporterConflits };
}
