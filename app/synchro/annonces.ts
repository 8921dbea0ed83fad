// Messages of the sync work for the team screen's status line: the conflict dialog,
// drawn above every screen, says there what it resolved.
import { useEffect, useState } from 'react';

type Ecouteur = (message: string) => void;
const ecouteurs = new Set<Ecouteur>();

export function annoncerSynchro(message: string): void {
  for (const e of ecouteurs) e(message);
}

/** The last message, and a way to set or clear it from the screen itself. */
export function useAnnonceSynchro(): [string | null, (m: string | null) => void] {
  const [message, setMessage] = useState<string | null>(null);
  useEffect(() => {
    const e: Ecouteur = (m) => setMessage(m);
    ecouteurs.add(e);
    return () => {
      ecouteurs.delete(e);
    };
  }, []);
  return [message, setMessage];
}
