// Settings' automatic backups: on the desktop, turned on once with a passphrase and an
// optional folder (a USB key); in a plain browser, the reminder only. The date of the
// last backup and a warning after 7 days without one, with the result shown here.
import { useEffect, useId, useState } from 'react';
import { lireEtatStockage, texteEtatStockage } from '../commun/persistance';
import { Bouton } from '../commun/ui/Bouton';
import { hotePresent } from '../natif/pont';
import { activerSauvegardeAuto, desactiverSauvegardeAuto, sauvegardeEnRetard, sauvegarderSiDu } from './automatique';
import { LONGUEUR_MIN_PHRASE } from './chiffrement';
import { lireReglagesSauvegarde } from './reglages';
import { dateHeureFr } from './sauvegarde';

export function CarteSauvegardeAuto() {
  const [reglages, setReglages] = useState(lireReglagesSauvegarde);
  const [phrase, setPhrase] = useState('');
  const [dossier, setDossier] = useState(reglages.dossier);
  const [message, setMessage] = useState('');
  const [occupe, setOccupe] = useState(false);
  const idPhrase = useId();
  const idDossier = useId();
  const hote = hotePresent();
  const [stockage, setStockage] = useState('');
  useEffect(() => {
    let vivant = true;
    lireEtatStockage().then(
      (e) => vivant && setStockage(texteEtatStockage(e)),
      () => undefined,
    );
    return () => {
      vivant = false;
    };
  }, []);
  const derniere = reglages.derniereMs
    ? `Dernière sauvegarde : ${dateHeureFr(new Date(reglages.derniereMs))}.`
    : 'Aucune sauvegarde enregistrée sur cet ordinateur.';

  const activer = async () => {
    if (phrase.length < LONGUEUR_MIN_PHRASE) {
      setMessage('La phrase secrète doit contenir au moins 6 caractères.');
      return;
    }
    setOccupe(true);
    setMessage('Préparation de la clé de chiffrement…');
    try {
      setMessage(await activerSauvegardeAuto(phrase, dossier));
      setPhrase('');
      setReglages(lireReglagesSauvegarde());
      // The first one at once, so that the owner sees where it goes.
      const r = await sauvegarderSiDu();
      if (r.fait)
        setMessage(
          r.ok ? `Première sauvegarde automatique enregistrée. ${r.message}` : r.message || 'Échec de la sauvegarde.',
        );
    } catch (e) {
      setMessage(e instanceof Error ? e.message : String(e));
    } finally {
      setOccupe(false);
      setReglages(lireReglagesSauvegarde());
    }
  };
  const desactiver = async () => {
    setOccupe(true);
    try {
      await desactiverSauvegardeAuto();
      setMessage('Sauvegardes automatiques désactivées.');
    } catch (e) {
      setMessage(e instanceof Error ? e.message : String(e));
    } finally {
      setOccupe(false);
      setReglages(lireReglagesSauvegarde());
    }
  };

  return (
    <div className="p-sauvegarde-auto" aria-label="Sauvegardes automatiques" role="group">
      <h3>Sauvegardes automatiques</h3>
      <p>{derniere}</p>
      {stockage && <p className="v-doux">{stockage}</p>}
      {sauvegardeEnRetard() && (
        <p className="v-message v-message--erreur" role="alert">
          Aucune sauvegarde depuis plus de 7 jours : exportez une sauvegarde chiffrée sur une clé USB.
        </p>
      )}
      {!hote ? (
        <p>
          Dans un navigateur, pensez à exporter une sauvegarde chiffrée au moins une fois par semaine et à la garder
          hors de cet ordinateur.
        </p>
      ) : reglages.actif ? (
        <div className="v-rangee">
          <p>
            Activées : une sauvegarde chiffrée par jour quand vos données changent, dans{' '}
            {reglages.dossier || 'Documents › VESTRA Orvalis › Sauvegardes'} (7 derniers jours et 4 dernières semaines
            gardés).
          </p>
          <Bouton disabled={occupe} onClick={() => void desactiver()}>
            Désactiver
          </Bouton>
        </div>
      ) : (
        <form
          className="p-sauvegarde-auto__formulaire"
          onSubmit={(e) => {
            e.preventDefault();
            if (!occupe) void activer();
          }}
        >
          <div className="v-champ">
            <label className="v-champ__libelle" htmlFor={idPhrase}>
              Phrase secrète des sauvegardes *
            </label>
            <input
              id={idPhrase}
              className="v-saisie"
              type="password"
              autoComplete="new-password"
              placeholder="6 caractères minimum"
              value={phrase}
              disabled={occupe}
              onChange={(e) => setPhrase(e.target.value)}
            />
          </div>
          <div className="v-champ">
            <label className="v-champ__libelle" htmlFor={idDossier}>
              Dossier (laisser vide pour Documents › VESTRA Orvalis › Sauvegardes)
            </label>
            <input
              id={idDossier}
              className="v-saisie"
              placeholder="Chemin complet, par exemple une clé USB"
              value={dossier}
              disabled={occupe}
              onChange={(e) => setDossier(e.target.value)}
            />
          </div>
          <Bouton type="submit" variante="primaire" disabled={occupe}>
            Activer les sauvegardes automatiques
          </Bouton>
        </form>
      )}
      {message && (
        <p className="v-message v-message--info" role="status" aria-live="polite">
          {message}
        </p>
      )}
    </div>
  );
}
