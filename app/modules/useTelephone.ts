// Phone layout of the module screen: window narrower than 640 px, followed on every resize.
import { useEffect, useState } from 'react';

const REQUETE = '(max-width: 639px)';

export function useTelephone(): boolean {
  const [t, setT] = useState(() => typeof window !== 'undefined' && window.matchMedia?.(REQUETE).matches === true);
  useEffect(() => {
    const mq = window.matchMedia?.(REQUETE);
    if (!mq) return;
    const surChangement = () => setT(mq.matches);
    surChangement();
    mq.addEventListener('change', surChangement);
    return () => mq.removeEventListener('change', surChangement);
  }, []);
  return t;
}
