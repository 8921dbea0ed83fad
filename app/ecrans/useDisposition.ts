// Layout class of the window (phone, tablet, desktop), re-evaluated on every resize
// and orientation change, and published to the styles and the display preferences.
import { useEffect, useState } from 'react';
import type { Disposition } from '../coquille/contexte';
import { definirModeTelephone } from '../donnees/apparence';
import { dispositionCourante } from './disposition';

export function useDisposition(): Disposition {
  const [disposition, setDisposition] = useState<Disposition>(() => dispositionCourante());
  const telephone = disposition === 'telephone';

  useEffect(() => {
    const evaluer = () => setDisposition(dispositionCourante());
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    return () => {
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
    };
  }, []);

  useEffect(() => {
    document.documentElement.classList.toggle('vestra-apk-phone', telephone);
    definirModeTelephone(telephone);
  }, [telephone]);

  return disposition;
}
